// Events per second from a joystick's event stream into the 272-byte state.
//
// A recorded stream of an Extreme 3D Pro being moved (stick, twist, hat and
// buttons, one frame per SYN_REPORT) is replayed by an in-memory device whose
// every read is an array access, so the figure is that of the decoder and the
// drain loop alone.
#include "devicelibs/evdev/DeviceSource.h"
#include "devicelibs/evdev/JoystickLayout.h"
#include "devicelibs/evdev/StateDecoder.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace vjm::evdev {
namespace {

DeviceCapabilities Stick() {
    DeviceCapabilities caps;
    caps.name = "Logitech Logitech Extreme 3D";
    caps.eventTypes.set(EV_ABS);
    caps.eventTypes.set(EV_KEY);
    caps.absoluteAxes[ABS_X] = AxisInfo{512, 0, 1023, 0, 0, 0};
    caps.absoluteAxes[ABS_Y] = AxisInfo{512, 0, 1023, 0, 0, 0};
    caps.absoluteAxes[ABS_RZ] = AxisInfo{128, 0, 255, 0, 0, 0};
    caps.absoluteAxes[ABS_THROTTLE] = AxisInfo{0, 0, 255, 0, 0, 0};
    caps.absoluteAxes[ABS_HAT0X] = AxisInfo{0, -1, 1, 0, 0, 0};
    caps.absoluteAxes[ABS_HAT0Y] = AxisInfo{0, -1, 1, 0, 0, 0};
    for (unsigned code = BTN_TRIGGER; code <= BTN_BASE6; ++code) caps.keys.set(code);
    return caps;
}

std::vector<InputEvent> RecordedStream() {
    std::vector<InputEvent> stream;
    for (int step = 0; step < 256; ++step) {
        stream.push_back({EV_ABS, ABS_X, (step * 4) % 1024});
        stream.push_back({EV_ABS, ABS_Y, 1023 - (step * 4) % 1024});
        if (step % 2 == 0)
            stream.push_back({EV_ABS, ABS_RZ, step % 256});
        if (step % 16 == 0)
            stream.push_back({EV_ABS, ABS_HAT0X, step % 48 == 0 ? 1 : 0});
        if (step % 8 == 0) {
            stream.push_back({EV_MSC, MSC_SCAN, 0x90001});
            stream.push_back({EV_KEY, BTN_TRIGGER, (step / 8) % 2});
        }
        stream.push_back({EV_SYN, SYN_REPORT, 0});
    }
    return stream;
}

// Replays the stream in batches of the size of one poll's worth of events.
class ReplayDevice final : public OpenDevice {
  public:
    ReplayDevice(DeviceCapabilities caps, std::vector<InputEvent> stream, std::size_t batch)
        : myCaps(std::move(caps)), myStream(std::move(stream)), myBatch(batch) {}

    const DeviceCapabilities& Capabilities() const override { return myCaps; }

    ReadStatus Next(ReadMode, InputEvent& event, int&) override {
        if (myLeftInBatch == 0) {
            myLeftInBatch = myBatch;
            return ReadStatus::Empty;
        }
        --myLeftInBatch;
        event = myStream[myPosition];
        if (++myPosition == myStream.size())
            myPosition = 0;
        return ReadStatus::Event;
    }

  private:
    DeviceCapabilities myCaps;
    std::vector<InputEvent> myStream;
    std::size_t myBatch;
    std::size_t myLeftInBatch = 0;
    std::size_t myPosition = 0;
};

void BM_DrainIntoJoystickState(benchmark::State& state) {
    const DeviceCapabilities caps = Stick();
    ReplayDevice device(caps, RecordedStream(), static_cast<std::size_t>(state.range(0)));
    StateDecoder decoder(LayoutFor(caps));
    decoder.Reset(caps);
    decoder.SetRangeOfAll(-1000, 1000);
    int unused = 0;
    InputEvent skipped;
    device.Next(ReadMode::Normal, skipped, unused);  // start the first batch
    std::size_t events = 0;
    for (auto _ : state) {
        events += DrainEvents(device, decoder).events;
        benchmark::DoNotOptimize(decoder.State().data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(events));
}
BENCHMARK(BM_DrainIntoJoystickState)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace
}  // namespace vjm::evdev
BENCHMARK_MAIN();
