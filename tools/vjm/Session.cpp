/*
 * Prints device events as they arrive, keeps the latest state of each joystick, and holds the
 * caller until a time limit, a stop signal or Stop(). Events enter through the function made by
 * Callback(), which prints before it updates the map under myMutex. A joystick event then wakes
 * WaitForJoystick() through myChanged, while Run() polls in slices of at most 100 ms.
 */
#include "Session.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "Console.h"

namespace vjm::tool {

namespace {

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// True if a stop signal arrived within the time-out.
bool WaitForStopSignal(int timeoutMs) {
    sigset_t set = StopSignals();
    // Split because tv_nsec must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
    timespec wait{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
    return sigtimedwait(&set, nullptr, &wait) > 0;
}

}  // namespace

Session::Session(Output output) : myOutput(output) {
    sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TableEventSink::Callback Session::Callback(TableEventSink::Callback also) {
    // The function keeps a bare this, so the session must outlive whatever holds the callback.
    return [this, also = std::move(also)](const DeviceEvent& event) {
        OnEvent(event);
        if (also)
            also(event);
    };
}

void Session::OnEvent(const DeviceEvent& event) {
    if (myOutput == Output::kJson) {
        Console::Instance().Json(ToJson(event));
    } else if (myOutput == Output::kText) {
        Console::Instance().Line(ToText(event));
    }
    if (event.device != "joystick")
        return;
    {
        std::lock_guard lock(myMutex);
        JoystickState& state = myJoysticks[event.id];
        if (event.name == "JoystickMove") {
            state.x = event.Int("xValue");
            state.y = event.Int("yValue");
            state.z = event.Int("zValue");
        } else if (event.name == "StatusChange") {
            state.status = event.Int("newStatus");
        } else if (event.name == "Error") {
            state.lastErrorCode = event.Int("errorCode");
            state.lastError = event.Text("errorInfo");
        }
    }
    myChanged.notify_all();
}

bool Session::Run(std::optional<std::int64_t> durationMs, std::function<std::string()> status) {
    using Clock = std::chrono::steady_clock;
    const auto end = durationMs ? Clock::now() + std::chrono::milliseconds(*durationMs)
                                : Clock::time_point::max();
    for (;;) {
        {
            std::lock_guard lock(myMutex);
            if (myStopRequested)
                return false;
        }
        // Called without myMutex held, so status() may itself call Joystick(), which takes that
        // lock.
        if (status)
            Console::Instance().Status(status());
        auto left =
            durationMs
                ? std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count()
                : 100;
        if (left <= 0)
            return false;
        // The cap bounds how late Stop() is noticed. A duration of 250 ms gives waits of about
        // 100, 100 and 50 ms, then left reaches 0 and Run() returns false.
        if (WaitForStopSignal(static_cast<int>(std::min<std::int64_t>(left, 100))))
            return true;
    }
}

void Session::Stop() {
    std::lock_guard lock(myMutex);
    myStopRequested = true;
}

bool Session::WaitForJoystick(std::int32_t id,
                              const std::function<bool(const JoystickState&)>& done,
                              int timeoutMs) {
    std::unique_lock lock(myMutex);
    // The predicate runs with myMutex held, so done must not call Joystick() or Stop(). An id
    // without events yet is tested as a zeroed state.
    return myChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return done(myJoysticks[id]); });
}

JoystickState Session::Joystick(std::int32_t id) const {
    std::lock_guard lock(myMutex);
    auto it = myJoysticks.find(id);
    return it == myJoysticks.end() ? JoystickState{} : it->second;
}

}  // namespace vjm::tool
