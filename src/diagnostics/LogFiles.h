// File operations of the log: plain POSIX calls that never follow a symlink at the file
// itself, so a link planted at the log path or a backup name cannot redirect a write. Files
// are created with mode 0664. Internal to diagnostics; the functions keep no state and any
// thread may call them (the log calls them under its lock). They may change errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vjm::logfiles {

// Writes all bytes to fd; false if a write fails.
bool WriteAll(int fd, const char* data, std::size_t size);

// Opens the file for appending, creating it if missing; -1 on failure.
int OpenForAppend(const std::string& path);

// True if the file exists and can be opened for reading.
bool CanRead(const std::string& path);

// Creates the file or empties it and writes content; false if it cannot be created.
bool WriteFresh(const std::string& path, const char* content, std::size_t size);

// Reads at most size bytes from the start of the file; the count read, or -1.
long ReadStart(const std::string& path, char* buffer, std::size_t size);

// Copies source over target, replacing an existing file of that name.
bool Copy(const std::string& source, const std::string& target);

// Gives the file mode 0664 (owner and group read and write, others read). Failures are ignored.
void SetFileAccess(const std::string& path);

// Creates the missing folders above the file. Failures are ignored.
void CreateParentFolders(const std::string& path);

// $XDG_STATE_HOME/VellJoystickModule/log.log, with ~/.local/state when it is unset.
std::string DefaultLogPath();

// Writes the local time as "MM/DD/YY HH:MM:SS.mmm" (21 characters and a zero) into out.
void FormatTimeStamp(char (&out)[22]);

}  // namespace vjm::logfiles
