// Test seams of the process-wide log; production code does not use them.
//
// Tests share one Log per process, so each test puts it back into its load-time state with
// Reset(). Any thread may call these, but not between a Begin and its Print.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace vjm {

struct LogTesting {
    // Closes the file and restores the settings of a freshly loaded library; also resets the
    // configuration counter and the last recorded file position to 0. Keeps the output hook.
    static void Reset();
    // Sets the configuration counter, as if Configure had been called that many times.
    static void SetConfigureCounter(std::int32_t value);
    // While set, the debug output goes to hook (exactly the text that would be sent) instead
    // of syslog or standard error. An empty function restores the real output.
    static void SetDebugOutputHook(std::function<void(std::string_view)> hook);
};

}  // namespace vjm
