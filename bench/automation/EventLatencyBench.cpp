// Latency from a button press on a simulated joystick to the client's sink call:
// the poll thread reads the press, the joystick posts it to the automation object,
// whose command thread fires ButtonDown. Reported per poll interval (30 ms, the
// default, and 2 ms) as the median and the 99th percentile over all presses, in
// microseconds; the poll interval bounds the wait for the read. A second benchmark
// measures the automation object's share alone, from the device's button callback.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "automation/CVellJoystick.h"
#include "devicelibs/sim/SimInputWorld.h"
#include "platform/Guid.h"
#include "vjm/VellJoystickModule.h"

namespace vjm {
namespace {

using Clock = std::chrono::steady_clock;

const Guid kInstance = *GuidFromString("6f1d2b61-d5a0-11cf-bfc7-444553540000");

// Notes when each button event arrives.
class TimingSink : public JoystickEventSink {
  public:
    HRESULT ButtonDown(std::int32_t, std::int32_t) override { return Note(true); }
    HRESULT ButtonUp(std::int32_t, std::int32_t) override { return Note(false); }

    // Waits for the next event of that kind; its arrival time.
    Clock::time_point Wait(bool down) {
        std::unique_lock<std::mutex> lock(myMutex);
        myChanged.wait(lock, [&] { return myHave && myDown == down; });
        myHave = false;
        return myAt;
    }

  private:
    HRESULT Note(bool down) {
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> lock(myMutex);
        myHave = true;
        myDown = down;
        myAt = now;
        myChanged.notify_all();
        return S_OK;
    }
    std::mutex myMutex;
    std::condition_variable myChanged;
    bool myHave = false;
    bool myDown = false;
    Clock::time_point myAt;
};

// One simulated joystick with a connected TimingSink; runs `pressAndRelease` per
// iteration, which gives the time the press took to reach the sink.
void Measure(benchmark::State& state,
             const std::function<Clock::duration(SimInputWorld&, IVellJoystick&, TimingSink&)>&
                 pressAndRelease) {
    auto world = SimInputWorld::Create();
    SimJoystickSpec spec;
    spec.name = "Bench Stick";
    spec.instanceGuid = kInstance;
    spec.buttons = 2;
    std::string error;
    if (!world->AddJoystick(spec, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    SetInputSystemFactory([world] { return world->CreateInputSystem(); });
    ComPtr<IVellJoystickHandler> handler;
    CreateInstance(CLSID_VellJoystickHandler, handler);
    std::int32_t count = 0;
    handler->EnumerateJoysticks(&count);
    ComPtr<IVellJoystick> joystick;
    if (handler->GetJoystick(0, joystick.Put()) == S_OK) {
        ComPtr<TimingSink> sink(new TimingSink);
        std::uint32_t cookie = 0;
        Advise(joystick.Get(), _IVellJoystickEvents::kIid, sink.Get(), &cookie);
        std::vector<double> micros;
        for (auto _ : state) {
            const double seconds =
                std::chrono::duration<double>(pressAndRelease(*world, *joystick, *sink)).count();
            state.SetIterationTime(seconds);
            micros.push_back(seconds * 1e6);
        }
        std::sort(micros.begin(), micros.end());
        if (!micros.empty()) {
            state.counters["median_us"] = micros[micros.size() / 2];
            state.counters["p99_us"] =
                micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
        }
        joystick->Close();
    } else {
        state.SkipWithError("no joystick");
    }
    joystick.Reset();
    handler.Reset();
    SetInputSystemFactory(nullptr);
}

void ButtonPressToSink(benchmark::State& state) {
    const auto pollInterval = static_cast<std::int32_t>(state.range(0));
    // A press right after the previous release would always land just after a
    // poll; a random pause spreads the presses over the poll cycle.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pause(0, pollInterval * 1000);
    bool activated = false;
    Measure(state, [&](SimInputWorld& world, IVellJoystick& joystick, TimingSink& sink) {
        if (!activated) {
            joystick.put_PollInterval(pollInterval);
            joystick.Activate();
            activated = true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        const Clock::time_point pressed = Clock::now();
        world.SetButton(kInstance, 1, true);
        const Clock::time_point fired = sink.Wait(true);
        world.SetButton(kInstance, 1, false);
        sink.Wait(false);
        return fired - pressed;
    });
}

// Post, wake of the idle command thread, fire.
void ButtonCallbackToSink(benchmark::State& state) {
    Measure(state, [](SimInputWorld&, IVellJoystick& joystick, TimingSink& sink) {
        auto& automation = static_cast<automation::CVellJoystick&>(joystick);
        const Clock::time_point posted = Clock::now();
        automation.OnButton(1, 1);
        const Clock::time_point fired = sink.Wait(true);
        automation.OnButton(1, 0);
        sink.Wait(false);
        return fired - posted;
    });
}

BENCHMARK(ButtonCallbackToSink)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(ButtonPressToSink)
    ->Arg(30)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

}  // namespace
}  // namespace vjm

BENCHMARK_MAIN();
