/*
 * Wraps the POSIX calls the log needs to write, test, copy and locate its files, and formats its
 * time stamps. File opens share the no-follow and close-on-exec flags, and reads and writes
 * interrupted by a signal are retried. The path-based operations close what they open, except
 * OpenForAppend, whose caller owns the returned descriptor.
 */
#include "diagnostics/LogFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace vjm::logfiles {

namespace {

// The umask can take bits away when a file is created; SetFileAccess sets the full mode
// afterwards.
constexpr mode_t kFileMode = 0664;
constexpr int kNoFollow = O_NOFOLLOW | O_CLOEXEC;

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    // pw_dir points into this buffer, so it is copied into the returned string before the buffer
    // goes.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return "";
}

}  // namespace

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // A write may take only a part: if 60 of 100 bytes go, data moves on by 60 and 40 remain.
        // A result of 0 counts as failure, which keeps the loop from spinning.
        ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

int OpenForAppend(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | kNoFollow, kFileMode);
    return fd;
}

bool CanRead(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | kNoFollow);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool WriteFresh(const std::string& path, const char* content, std::size_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | kNoFollow, kFileMode);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, content, size);
    ::close(fd);
    return ok;
}

long ReadStart(const std::string& path, char* buffer, std::size_t size) {
    int fd = ::open(path.c_str(), O_RDONLY | kNoFollow);
    if (fd < 0)
        return -1;
    std::size_t total = 0;
    while (total < size) {
        ssize_t got = ::read(fd, buffer + total, size - total);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file and a read error both end the loop; the count so far is returned, and no
        // zero is added to the buffer.
        if (got <= 0)
            break;
        total += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return static_cast<long>(total);
}

bool Copy(const std::string& source, const std::string& target) {
    int from = ::open(source.c_str(), O_RDONLY | kNoFollow);
    if (from < 0)
        return false;
    int to = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | kNoFollow, kFileMode);
    if (to < 0) {
        ::close(from);
        return false;
    }
    bool ok = true;
    char chunk[65536];
    for (;;) {
        ssize_t got = ::read(from, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (!WriteAll(to, chunk, static_cast<std::size_t>(got))) {
            ok = false;
            break;
        }
    }
    ::close(from);
    // Some file systems report a failed write only at close, so that counts against the copy too.
    if (::close(to) != 0)
        ok = false;
    return ok;
}

void SetFileAccess(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | kNoFollow);
    if (fd < 0)
        return;
    struct stat info {};
    // Check and change use one descriptor, so both concern the same file even if the path is
    // replaced meanwhile.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        (void)::fchmod(fd, kFileMode);
    ::close(fd);
}

void CreateParentFolders(const std::string& path) {
    // For "/a/b/log.log" this makes "/a", then "/a/b"; the part after the last slash is the file
    // and is not created.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0775) != 0 && errno != EEXIST)
            return;
    }
}

std::string DefaultLogPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // Relative values are invalid for the XDG variables and are ignored.
    std::string folder =
        state && *state == '/' ? std::string(state) : HomeFolder() + "/.local/state";
    return folder + "/VellJoystickModule/log.log";
}

void FormatTimeStamp(char (&out)[22]) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    // Fills from the last digit back, so short values get leading zeros: 7 in 3 digits gives
    // "007".
    auto put = [&](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[at + i] = static_cast<char>('0' + value % 10);
    };
    std::memcpy(out, "MM/DD/YY HH:MM:SS.mmm", sizeof out);
    put(0, local.tm_mon + 1, 2);
    put(3, local.tm_mday, 2);
    // tm_year counts from 1900, so 125 gives 25.
    put(6, local.tm_year % 100, 2);
    put(9, local.tm_hour, 2);
    put(12, local.tm_min, 2);
    put(15, local.tm_sec, 2);
    put(18, static_cast<int>(now.tv_nsec / 1000000), 3);
}

}  // namespace vjm::logfiles
