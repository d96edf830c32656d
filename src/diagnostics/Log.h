// The one process-wide debug log.
//
// Owns the log settings, the two sinks (debug output and the rotating log file)
// and the log lock. Any thread may call any member. Callers go through the
// macros below, which evaluate the message arguments only when an entry is
// wanted:
//
//   VJM_LOG_ERROR("OpenURL", "InternetOpen failed: %d", code);
//   VJM_LOG_TRACE("", "isShuttingDown");
#pragma once

#include <cstdint>

namespace vjm {

class Log {
public:
    // Entry kinds and their markers.
    static constexpr int kKindError = 2;  // ":E:"
    static constexpr int kKindTrace = 3;  // ":_:"
    static constexpr int kLevel = 2;      // the level every caller uses

    static Log& Instance();

    // Reads the settings from the registry on the first call (and after each wrap
    // of the call counter); returns the counter.
    int Configure(const char* name, const char* subkey);
    void SetName(const char* name, std::int32_t debuggerThreshold);
    void SetFileOutput(const char* path, std::int32_t fileThreshold, std::int32_t fileSizeKB,
                       std::int32_t nbrFiles);

    // True if an entry of this level goes to a sink; then the log lock is held
    // until the matching Print. False takes nothing.
    bool Begin(std::int32_t level, std::int32_t kind, const char* function);
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    virtual ~Log();

private:
    Log();
    struct State;
    State* myState;
};

}  // namespace vjm

#define VJM_LOG_ENTRY(kind, function, ...)                                   \
    do {                                                                     \
        if (::vjm::Log::Instance().Begin(::vjm::Log::kLevel, kind, function)) \
            ::vjm::Log::Instance().Print(__VA_ARGS__);                       \
    } while (0)
#define VJM_LOG_ERROR(function, ...) VJM_LOG_ENTRY(::vjm::Log::kKindError, function, __VA_ARGS__)
#define VJM_LOG_TRACE(function, ...) VJM_LOG_ENTRY(::vjm::Log::kKindTrace, function, __VA_ARGS__)
