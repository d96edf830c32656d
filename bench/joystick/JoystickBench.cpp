// Costs on the joystick path: the speed curve, the poll filter, and the time from a
// move reaching the joystick's queue to its speeds being handed to the sender.
#include <benchmark/benchmark.h>

#include "devicelibs/sim/SimInputWorld.h"
#include "joystick/AxisFilter.h"
#include "joystick/Joystick.h"
#include "joystick/JoystickCommands.h"
#include "joystick/SpeedComputation.h"
#include "platform/Event.h"

namespace vjm {
namespace {

// Sweeps x from -1000 in steps of 7, so the curve is computed for many different deflections. The
// last value is 1002, after 995, and then the sweep starts again at -1000.
void BM_WantedSpeeds(benchmark::State& state) {
    SpeedInputs inputs;
    inputs.configurations = DefaultAxisConfigurations();
    std::int32_t x = -1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(WantedSpeeds(inputs, {x, -x, x / 2}, {0, 0, 0}));
        x = x >= 1000 ? -1000 : x + 7;
    }
}
BENCHMARK(BM_WantedSpeeds);

// Filters a steadily moving stick. Both previous and direction live outside the loop, so each call
// continues from the one before, except for the jump from 1002 back to -1000.
void BM_FilterJoystickAxes(benchmark::State& state) {
    const std::array<AxisFilter, 3> filters{{{25, 0, 50}, {25, 0, 50}, {25, 0, 50}}};
    std::array<std::int32_t, 3> direction{};
    JoystickState previous{};
    std::int32_t x = -1000;
    for (auto _ : state) {
        JoystickState current{};
        current.x = x;
        current.y = -x;
        current.rz = x / 3;
        FilterJoystickAxes(current, previous, filters, direction, 1000);
        // Copied after the filter has run, so the next call compares against the state as the
        // filter left it.
        previous = current;
        benchmark::DoNotOptimize(previous);
        x = x >= 1000 ? -1000 : x + 13;
    }
}
BENCHMARK(BM_FilterJoystickAxes);

// Signals each hand-over; the benchmark completes it itself.
class SignallingSender final : public PtzSpeedSender {
  public:
    // Keeps only a reference, so the event must outlive the sender.
    explicit SignallingSender(Event& sent) : mySent(sent) {}
    HRESULT Activate(MainThread*) override { return S_OK; }
    void Deactivate(bool) override {}
    void Send(const MoveValues&) override { mySent.Set(); }
    void SetNetworkTimeout(std::int32_t) override {}
    void SetUrl(const SharedText&) override {}
    void SetUserName(const SharedText&) override {}
    void SetPassword(const SharedText&) override {}
    void SetShowLoginDialog(bool) override {}
    void SetProxy(const SharedText&, const SharedText&, const SharedText&) override {}

  private:
    Event& mySent;
};

void BM_MoveToHandOver(benchmark::State& state) {
    auto world = SimInputWorld::Create();
    SimJoystickSpec spec;
    spec.name = "Bench Stick";
    std::string error;
    world->AddJoystick(spec, error);
    std::unique_ptr<InputDevice> device;
    world->CreateInputSystem()->CreateDevice(spec.instanceGuid, device);
    world->SetPlugged(spec.instanceGuid, false);  // the poll thread stays quiet
    // Declared before the joystick, which owns the sender, and so destroyed after it. Auto-reset
    // lets each wait use up one hand-over.
    Event sent(Event::Mode::kAutoReset);
    Joystick joystick(std::move(device), 1000, std::make_unique<SignallingSender>(sent));
    if (Failed(joystick.InitDevice()) || Failed(joystick.Init())) {
        state.SkipWithError("joystick did not start");
        return;
    }
    joystick.SetPTZControlURL(SharedText("http://camera/ptz"));
    joystick.Activate();
    std::int32_t x = 500;
    for (auto _ : state) {
        joystick.Post(new MoveCommand(0, x, 0, 0));
        // The limit turns a lost hand-over into a reported error instead of a hang.
        if (!sent.Wait(5000)) {
            state.SkipWithError("no hand-over");
            break;
        }
        state.PauseTiming();
        // Works out the pan speed for this x, so that the completion posted next reports a
        // matching speed. Both steps are outside the timing.
        const std::int32_t pan = AxisSpeed(x, 100, 1000, AxisConfiguration{});
        joystick.Post(new MoveSentCommand(pan, 0, 0));
        // Alternates between 500 and -500, so no two successive moves ask for the same speed.
        x = -x;
        state.ResumeTiming();
    }
}
// The work happens on the joystick's thread, so wall time is what counts, not the CPU time of the
// waiting benchmark thread.
BENCHMARK(BM_MoveToHandOver)->UseRealTime();

}  // namespace
}  // namespace vjm

BENCHMARK_MAIN();
