// What monitor, drive and the demo share while devices run: printing every event
// (text or one JSON object per line), the state the live status line shows, and
// the wait for the duration or Ctrl-C.
//
// The constructor blocks SIGINT and SIGTERM for the whole process, so it must run
// before the library starts any thread (threads inherit the mask); Run() then
// takes the signal with sigtimedwait. Events arrive on the library's threads and
// may call OnEvent() concurrently with the client's thread; the state is guarded
// by the session's lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "DeviceEvents.h"

namespace vjm::tool {

struct JoystickState {
    std::int32_t x = 0, y = 0, z = 0;
    std::int32_t status = 0;
    std::string lastError;
    std::int32_t lastErrorCode = 0;
};

class Session {
  public:
    enum class Output { kText, kJson, kQuiet };

    explicit Session(Output output);

    // A callback for TableEventSink: prints the event, updates the state, then
    // calls `also` (if given) on the same thread.
    TableEventSink::Callback Callback(TableEventSink::Callback also = {});

    // Waits until the duration has passed (for ever without one), a stop signal
    // arrives or Stop() is called; every 100 ms the status line gets status().
    // True if it ended by a signal.
    bool Run(std::optional<std::int64_t> durationMs, std::function<std::string()> status = {});
    void Stop();

    // Waits at most timeoutMs for `done` to hold for the state of joystick `id`.
    bool WaitForJoystick(std::int32_t id, const std::function<bool(const JoystickState&)>& done,
                         int timeoutMs);

    JoystickState Joystick(std::int32_t id) const;

  private:
    void OnEvent(const DeviceEvent& event);

    const Output myOutput;
    mutable std::mutex myMutex;
    std::condition_variable myChanged;
    std::map<std::int32_t, JoystickState> myJoysticks;  // guarded by myMutex
    bool myStopRequested = false;                       // guarded by myMutex
};

}  // namespace vjm::tool
