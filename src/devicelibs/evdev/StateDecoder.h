// Turns the event stream of one evdev joystick into the 272-byte joystick state.
//
// Owns the state, the raw value of every mapped control and each axis's target
// range (DirectInput's default 0..65535 until SetRange). Events are collected
// per frame and applied at SYN_REPORT; SYN_DROPPED throws the unfinished frame
// away so that the resynchronised values replace it. Unknown types and codes
// are ignored. Not thread-safe: its owner (the device object) serialises calls.
//
//   StateDecoder decoder(LayoutFor(device.Capabilities()));
//   decoder.Reset(device.Capabilities());
//   decoder.SetRangeOfAll(-1000, 1000);
//   DrainEvents(device, decoder);  // after each poll
//   std::memcpy(buffer, decoder.State().data(), kJoystickStateSize);
#pragma once

#include "devicelibs/evdev/DeviceSource.h"
#include "devicelibs/evdev/JoystickLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vjm::evdev {

// Maps a raw value from the axis's absinfo range onto lo..hi (lo < hi): the
// ends onto lo and hi, the rest position min + (max - min + 1) / 2 (128 of
// 0..255, 512 of 0..1023, 0 of -32768..32767) onto lo + (hi - lo) / 2, each half
// linearly in between; values outside the range are clamped.
std::int32_t ScaleAxis(std::int32_t value, const AxisInfo& info, std::int32_t lo, std::int32_t hi);

// POV value in hundredths of a degree clockwise from north for a hat whose
// directions are -1, 0 or 1 (x: left/right, y: up/down); 0xFFFFFFFF when centred.
std::uint32_t PovFromHat(int x, int y);

class StateDecoder {
  public:
    explicit StateDecoder(JoystickLayout layout);

    const JoystickLayout& Layout() const { return myLayout; }
    const std::array<std::uint8_t, kJoystickStateSize>& State() const { return myState; }

    // Takes every control's value from the capabilities read at open and drops
    // any unfinished frame.
    void Reset(const DeviceCapabilities& current);

    // False if the device has no axis in that slot.
    bool SetRange(int slot, std::int32_t lo, std::int32_t hi);
    void SetRangeOfAll(std::int32_t lo, std::int32_t hi);

    void Apply(const InputEvent& event);
    void DiscardFrame();

  private:
    struct AxisState {
        std::int32_t raw = 0;
        std::int32_t lo = 0;
        std::int32_t hi = 65535;
    };

    void Commit();
    void Store(const InputEvent& event);
    void WriteAxis(std::size_t index);
    void WriteHat(std::size_t index);

    JoystickLayout myLayout;
    std::array<std::uint8_t, kJoystickStateSize> myState{};
    std::vector<AxisState> myAxes;                      // parallel to myLayout.axes
    std::vector<std::array<std::int32_t, 2>> myHatRaw;  // parallel to myLayout.hats
    // Index into the layout per code; kNone where the code is not mapped. Hats
    // are stored in the absolute table as kHatBase + hat * 2 + (0 for x, 1 for y).
    std::array<std::int16_t, ABS_CNT> myAbsoluteTarget{};
    std::array<std::int16_t, KEY_CNT> myKeyTarget{};
    std::vector<InputEvent> myFrame;
};

enum class DrainOutcome { Drained, Gone, Failed };

struct DrainResult {
    DrainOutcome outcome = DrainOutcome::Drained;
    int error = 0;  // errno of a failed read
    std::size_t events = 0;
};

// Reads every pending event into the decoder without blocking, resynchronising
// after SYN_DROPPED. Stops after a bounded number of events so that a device
// that never falls silent cannot hold its reader. ENODEV gives Gone, any other
// read error Failed.
DrainResult DrainEvents(OpenDevice& device, StateDecoder& decoder);

}  // namespace vjm::evdev
