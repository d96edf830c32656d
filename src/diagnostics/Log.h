// The one process-wide debug log.
//
// Owns the log settings, the two sinks (the debug output and the rotating log file) and the
// recursive log lock that serialises entries and setting changes. Any thread may call any
// member. An entry is Begin() followed, only if that returned true, by exactly one Print();
// the lock is held from one to the other, and an entry logged while the arguments of Print()
// are evaluated is written completely in between. Logging never changes errno.
//
// The debug output is syslog at LOG_DEBUG, or standard error when VJM_DEBUG_OUTPUT=stderr. The
// file sink and the thresholds come from the registry on Configure(); until then only the
// debug output is on.
//
// Callers go through the macros below, which evaluate the message arguments only when an entry
// is wanted:
//
//   VJM_LOG_ERROR("OpenURL", "InternetOpen failed: %d", code);
//   VJM_LOG_TRACE("", "isShuttingDown");
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>

namespace vjm {

class Log {
  public:
    // Entry kinds and their markers.
    static constexpr int kKindError = 2;  // ":E:"
    static constexpr int kKindTrace = 3;  // ":_:"
    static constexpr int kLevel = 2;      // the level every caller uses

    static Log& Instance();

    // Reads the settings from the registry key SOFTWARE\Vell Systems\<subkey> of
    // HKEY_LOCAL_MACHINE on the first call (and after each wrap of the call counter at 99999)
    // and names the log; returns the counter.
    int Configure(const char* name, const char* subkey);
    // Sets the log name (the start of every entry) and the debug output threshold.
    void SetName(const char* name, std::int32_t debuggerThreshold);
    // Sets the file threshold, the size limit (in thousands of bytes) and the number of
    // backups; a threshold above 0 also takes the path and prepares the file.
    void SetFileOutput(const char* path, std::int32_t fileThreshold, std::int32_t fileSizeKB,
                       std::int32_t nbrFiles);

    // True if an entry of this level goes to a sink; then the log lock is held until the
    // matching Print. False takes nothing and costs two comparisons.
    bool Begin(std::int32_t level, std::int32_t kind, const char* function) {
        if (level > myDebuggerThreshold.load(std::memory_order_relaxed) &&
            level > myFileThreshold.load(std::memory_order_relaxed))
            return false;
        return BeginEntry(level, kind, function);
    }
    // Formats and writes the entry opened by this thread's last Begin, then releases the lock.
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    virtual ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

  private:
    friend struct LogTesting;
    struct State;

    Log();
    bool BeginEntry(std::int32_t level, std::int32_t kind, const char* function);
    void WriteToFile(const char* text);
    void BackupFile();
    void PrepareFile(bool afterRotation);
    void DebugOutput(const char* text);

    // Written under the log lock, read without it by Begin.
    std::atomic<std::int32_t> myDebuggerThreshold{2};
    std::atomic<std::int32_t> myFileThreshold{0};
    State* myState;
};

}  // namespace vjm

#define VJM_LOG_ENTRY(kind, function, ...)                                    \
    do {                                                                      \
        if (::vjm::Log::Instance().Begin(::vjm::Log::kLevel, kind, function)) \
            ::vjm::Log::Instance().Print(__VA_ARGS__);                        \
    } while (0)
#define VJM_LOG_ERROR(function, ...) VJM_LOG_ENTRY(::vjm::Log::kKindError, function, __VA_ARGS__)
#define VJM_LOG_TRACE(function, ...) VJM_LOG_ENTRY(::vjm::Log::kKindTrace, function, __VA_ARGS__)
