/*
 * Turns printf-style messages into prefixed entries and sends each to the debug output, to a
 * size-limited log file, or to both, according to two thresholds. BeginEntry takes the recursive
 * log lock and records the entry; PrintV builds the text, hands it to DebugOutput and WriteToFile,
 * and releases the lock, so the two must be paired on one thread. When the file grows past its
 * limit, WriteToFile calls BackupFile to copy it to a numbered slot and then PrepareFile to start
 * it afresh with a header naming the next slot. Configure reads the settings from the registry.
 */
#include "diagnostics/Log.h"

#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/LogFiles.h"
#include "diagnostics/LogTesting.h"
#include "diagnostics/RegKey.h"

namespace vjm {

namespace {

constexpr const char* kMarkers[] = {":::", ":.:", ":E:", ":_:", ":D:"};
constexpr int kKindCount = 5;
constexpr std::size_t kMaxText = 4095;  // characters of one entry, without its line end
constexpr std::int32_t kCounterWrap = 99999;
constexpr std::size_t kPathBufferSize = 260;  // the longest logpath, with its terminating zero

constexpr std::int32_t kDefaultFileSizeKB = 10000;
constexpr std::int32_t kDefaultNbrFiles = 1;           // before the registry is read
constexpr std::int32_t kRegistryDefaultNbrFiles = 10;  // when the registry does not say

// Process-wide values beside the log object; guarded by the log lock.
std::int32_t gConfigureCounter = 0;
std::int64_t gLastFilePosition = 0;

struct Settings {
    std::uint32_t debuggerThreshold = 0;
    std::uint32_t fileThreshold = 0;
    std::uint32_t fileSizeKB = kDefaultFileSizeKB;
    std::uint32_t nbrFiles = kRegistryDefaultNbrFiles;
    std::string path;
    bool pathFromRegistry = false;
};

// Reads what the registry key has; a missing key or value leaves the default.
void ReadSettings(const char* subkey, Settings& settings) {
    std::int32_t error = ERROR_SUCCESS;
    RegKeyRead machine(RegKeyRead(RegistryRoot::LocalMachine), error);
    if (error != ERROR_SUCCESS)
        return;
    RegKeyRead software = machine.OpenSubKey("SOFTWARE", error);
    if (error != ERROR_SUCCESS)
        return;
    RegKeyRead vendor = software.OpenSubKey("Vell Systems", error);
    if (error != ERROR_SUCCESS)
        return;
    RegKeyRead key = vendor.OpenSubKey(subkey, error);
    if (error != ERROR_SUCCESS)
        return;
    key.ReadDword("DBGView", settings.debuggerThreshold);
    key.ReadDword("DBGFile", settings.fileThreshold);
    key.ReadDword("FileSizeKB", settings.fileSizeKB);
    key.ReadDword("NbrFiles", settings.nbrFiles);
    char path[kPathBufferSize] = {};
    if (key.ReadString("logpath", path, sizeof path) == ERROR_SUCCESS) {
        settings.path = path;
        settings.pathFromRegistry = true;
    }
    // The keys close innermost first as they go out of scope.
}

// The slot number of a header "Log File (#%d)" at the start of the file.
bool ParseHeaderSlot(std::string_view text, std::int32_t& slot) {
    constexpr std::string_view kStart = "Log File (#";
    if (text.substr(0, kStart.size()) != kStart)
        return false;
    text.remove_prefix(kStart.size());
    bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    std::int64_t number = 0;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        number = number * 10 + (text[digits] - '0');
        // Lets 2147483648 through so that -2147483648 can still be read; the range check below
        // refuses the positive one. Stopping here also keeps a long run of digits from overflowing
        // the 64-bit number.
        if (number > INT32_MAX + std::int64_t{1})
            return false;
        ++digits;
    }
    if (digits == 0 || digits == text.size() || text[digits] != ')')
        return false;
    number = negative ? -number : number;
    if (number > INT32_MAX || number < INT32_MIN)
        return false;
    slot = static_cast<std::int32_t>(number);
    return true;
}

}  // namespace

struct EntryState {
    int savedErrno = 0;
    std::int32_t level = 0;
    std::int32_t kind = 0;
    std::string function;
};

struct Log::State {
    std::recursive_mutex lock;  // the log lock; guards every field below
    std::string name;
    std::string prefixes[kKindCount];
    std::int32_t fileSizeKB = kDefaultFileSizeKB;
    std::int32_t nbrFiles = kDefaultNbrFiles;
    std::string path;
    int fd = -1;  // the live file, open for appending
    std::int32_t backupSlot = 0;
    char text[kMaxText + 2];        // the entry text with room for a line end and a zero
    // At the longest, 21 characters of stamp, a space, 4095 of text, two of line end and a zero
    // make 4120, within the 4129 here.
    char line[kMaxText + 2 + 32];   // time stamp, text and line end for the file
    EntryState entry;               // the entry being written
    int depth = 0;                  // open Begin calls of the thread holding the lock
    std::vector<EntryState> outer;  // entries interrupted by nested ones
    std::function<void(std::string_view)> debugHook;

    void SetName(const char* newName) {
        name = newName ? newName : "";
        for (int kind = 0; kind < kKindCount; ++kind) prefixes[kind] = name + kMarkers[kind];
    }
    void CloseFile() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

Log& Log::Instance() {
    // Never destroyed: threads that are still running while the process exits may log.
    static Log* const log = new Log;
    return *log;
}

Log::Log() : myState(new State) {
    myState->SetName("");
    myState->outer.reserve(4);
}

Log::~Log() {
    {
        // The inner scope unlocks before the delete below, since the mutex is part of State and
        // must not be destroyed while held.
        std::lock_guard<std::recursive_mutex> hold(myState->lock);
        myState->CloseFile();
    }
    delete myState;
}

int Log::Configure(const char* name, const char* subkey) {
    std::lock_guard<std::recursive_mutex> hold(myState->lock);
    // Settings are read only while the new count is below 2: on the first call, and on the one
    // after 99999, where the counter reaches 100000 and is set back to 1. Other calls just return
    // the count.
    if (++gConfigureCounter > kCounterWrap)
        gConfigureCounter = 1;
    if (gConfigureCounter < 2) {
        Settings settings;
        ReadSettings(subkey, settings);
        if (!settings.pathFromRegistry) {
            settings.path = logfiles::DefaultLogPath();
            if (static_cast<std::int32_t>(settings.fileThreshold) > 0)
                logfiles::CreateParentFolders(settings.path);
        }
        SetName(name, static_cast<std::int32_t>(settings.debuggerThreshold));
        SetFileOutput(settings.path.c_str(), static_cast<std::int32_t>(settings.fileThreshold),
                      static_cast<std::int32_t>(settings.fileSizeKB),
                      static_cast<std::int32_t>(settings.nbrFiles));
    }
    return gConfigureCounter;
}

void Log::SetName(const char* name, std::int32_t debuggerThreshold) {
    std::lock_guard<std::recursive_mutex> hold(myState->lock);
    myState->SetName(name);
    myDebuggerThreshold.store(debuggerThreshold, std::memory_order_relaxed);
}

void Log::SetFileOutput(const char* path, std::int32_t fileThreshold, std::int32_t fileSizeKB,
                        std::int32_t nbrFiles) {
    std::lock_guard<std::recursive_mutex> hold(myState->lock);
    myState->nbrFiles = nbrFiles;
    myFileThreshold.store(fileThreshold, std::memory_order_relaxed);
    myState->fileSizeKB = fileSizeKB;
    if (fileThreshold > 0) {
        myState->CloseFile();
        myState->path = path ? path : "";
        PrepareFile(false);
    }
}

bool Log::BeginEntry(std::int32_t level, std::int32_t kind, const char* function) {
    // Taken first, because locking and the string copy below may change errno; PrintV puts it
    // back.
    int savedErrno = errno;
    State& s = *myState;
    s.lock.lock();
    // The lock is recursive, so a message argument that itself logs gets here on the same thread
    // with depth 1; the outer entry is set aside until the inner PrintV restores it.
    if (++s.depth >= 2)
        s.outer.push_back(std::move(s.entry));
    s.entry.savedErrno = savedErrno;
    s.entry.level = level;
    s.entry.kind = kind;
    s.entry.function.assign(function ? function : "");
    return true;
}

void Log::Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintV(format, args);
    va_end(args);
}

void Log::PrintV(const char* format, va_list args) {
    State& s = *myState;
    const std::int32_t level = s.entry.level;
    // The thresholds may have changed since Begin. Even if neither sink wants the entry now, the
    // steps after this block must run to release the lock.
    const bool toDebugger = level <= myDebuggerThreshold.load(std::memory_order_relaxed);
    const bool toFile = level <= myFileThreshold.load(std::memory_order_relaxed);
    if (toDebugger || toFile) {
        std::size_t used = 0;
        auto append = [&](std::string_view piece) {
            std::size_t count = std::min(piece.size(), kMaxText - used);
            std::memcpy(s.text + used, piece.data(), count);
            used += count;
        };
        const int kind = s.entry.kind;
        append(kind >= 0 && kind < kKindCount ? s.prefixes[kind] : s.name);
        if (!s.entry.function.empty()) {
            append(s.entry.function);
            append(" - ");
        }
        // vsnprintf returns the length the full message would have had, so it is capped: with 20
        // characters used and a result of 5000, 4075 are kept and used becomes 4095. A negative
        // result adds nothing.
        int formatted = std::vsnprintf(s.text + used, kMaxText + 1 - used, format, args);
        if (formatted > 0)
            used += std::min(static_cast<std::size_t>(formatted), kMaxText - used);
        s.text[used] = '\0';
        if (toDebugger) {
            s.text[used] = '\n';
            s.text[used + 1] = '\0';
            DebugOutput(s.text);
            s.text[used] = '\0';
        }
        if (toFile)
            WriteToFile(s.text);
    }
    // Read before the outer entry overwrites s.entry, and assigned to errno last, after the
    // unlock, so that nothing done here shows in the caller's errno.
    const int savedErrno = s.entry.savedErrno;
    if (s.depth > 1) {
        s.entry = std::move(s.outer.back());
        s.outer.pop_back();
    }
    --s.depth;
    s.lock.unlock();
    errno = savedErrno;
}

void Log::DebugOutput(const char* text) {
    State& s = *myState;
    if (s.debugHook) {
        s.debugHook(text);
        return;
    }
    const char* sink = std::getenv("VJM_DEBUG_OUTPUT");
    if (sink && std::strcmp(sink, "stderr") == 0) {
        std::fputs(text, stderr);
        return;
    }
    std::size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '\n')
        --length;
    ::syslog(LOG_DEBUG, "%.*s", static_cast<int>(length), text);
}

void Log::WriteToFile(const char* text) {
    State& s = *myState;
    const int savedErrno = errno;
    char stamp[22];
    logfiles::FormatTimeStamp(stamp);
    if (s.fd < 0)
        s.fd = logfiles::OpenForAppend(s.path);
    if (s.fd >= 0) {
        int length = std::snprintf(s.line, sizeof s.line, "%s %s\r\n", stamp, text);
        logfiles::WriteAll(s.fd, s.line, static_cast<std::size_t>(length));
        // In append mode the offset after a write is the end of the file, so this is the whole
        // size, including what earlier runs wrote.
        off_t position = ::lseek(s.fd, 0, SEEK_CUR);
        gLastFilePosition = position < 0 ? 0 : position;
    }
    // The entry that crosses the limit is already written: at 10000 the file is rotated once it
    // holds more than 10,000,000 bytes. The product is 64-bit and cannot overflow.
    if (gLastFilePosition > std::int64_t{s.fileSizeKB} * 1000) {
        // The copy comes first, since PrepareFile empties the file. The descriptor stays open: the
        // file is truncated in place, and append mode puts the next entry right after the new
        // header.
        BackupFile();
        PrepareFile(true);
        // The file now holds only its header; without this a file that can no longer be
        // opened would be rotated again by every entry.
        gLastFilePosition = 0;
    }
    errno = savedErrno;
}

// The slot to use comes from the live file's own header, so the rotation goes on where it stopped
// after a restart; without a usable header the slot in memory is taken.
void Log::BackupFile() {
    State& s = *myState;
    char start[31];
    long count = logfiles::ReadStart(s.path, start, sizeof start);
    std::int32_t slot = 0;
    if (count > 0 &&
        ParseHeaderSlot(std::string_view(start, static_cast<std::size_t>(count)), slot))
        s.backupSlot = slot;
    if (s.nbrFiles < 1)
        return;
    for (std::int32_t attempt = 0; attempt < s.nbrFiles; ++attempt) {
        char number[16];
        // Padded to two characters, so slot 3 of "log.log" becomes "log.log 3.log" and slot 12
        // becomes "log.log12.log".
        std::snprintf(number, sizeof number, "%2d", s.backupSlot);
        std::string backupName = s.path + number + ".log";
        // Moves on before the copy is tried, so a failed slot is followed by the next one and the
        // new header names the slot after the one used. With 3 files the slots run 0, 1, 2, 0.
        s.backupSlot = s.backupSlot >= s.nbrFiles - 1 ? 0 : s.backupSlot + 1;
        if (logfiles::Copy(s.path, backupName)) {
            logfiles::SetFileAccess(backupName);
            return;
        }
        // Goes straight to the debug output; a normal entry could enter WriteToFile again while
        // the size is still over the limit.
        DebugOutput(("Failed to backup log to file: " + backupName + "\n").c_str());
    }
}

void Log::PrepareFile(bool afterRotation) {
    State& s = *myState;
    const int savedErrno = errno;
    // A readable file is kept and appended to unless this is a rotation; otherwise a new header is
    // written, and BackupFile reads its slot back at the next rotation.
    if (afterRotation || !logfiles::CanRead(s.path)) {
        char header[32];
        int length = std::snprintf(header, sizeof header, "Log File (#%d)\r\n", s.backupSlot);
        logfiles::WriteFresh(s.path, header, static_cast<std::size_t>(length));
    }
    logfiles::SetFileAccess(s.path);
    errno = savedErrno;
}

// Puts back the initial settings under the log lock. The debug hook stays installed, and the zero
// counter makes the next Configure read the registry again.
void LogTesting::Reset() {
    Log& log = Log::Instance();
    Log::State& s = *log.myState;
    std::lock_guard<std::recursive_mutex> hold(s.lock);
    s.CloseFile();
    s.SetName("");
    log.myDebuggerThreshold.store(2, std::memory_order_relaxed);
    log.myFileThreshold.store(0, std::memory_order_relaxed);
    s.fileSizeKB = kDefaultFileSizeKB;
    s.nbrFiles = kDefaultNbrFiles;
    s.path.clear();
    s.backupSlot = 0;
    gConfigureCounter = 0;
    gLastFilePosition = 0;
}

void LogTesting::SetConfigureCounter(std::int32_t value) {
    std::lock_guard<std::recursive_mutex> hold(Log::Instance().myState->lock);
    gConfigureCounter = value;
}

void LogTesting::SetDebugOutputHook(std::function<void(std::string_view)> hook) {
    std::lock_guard<std::recursive_mutex> hold(Log::Instance().myState->lock);
    Log::Instance().myState->debugHook = std::move(hook);
}

}  // namespace vjm
