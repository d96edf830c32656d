// Where each control of an evdev joystick goes in the 272-byte joystick state.
//
// The state has DirectInput's DIJOYSTATE2 layout: eight 32-bit axes (X, Y, Z,
// Rx, Ry, Rz, slider 0, slider 1) at offset 0, four 32-bit POV hats at 32 and
// 128 button bytes at 48; the velocity, acceleration and force blocks after
// them stay zero. ABS_X..ABS_RZ fill the six axes; the first two of ABS_THROTTLE,
// ABS_RUDDER, ABS_WHEEL, ABS_GAS, ABS_BRAKE and ABS_MISC that the device has
// become the sliders; ABS_HAT0X/Y..ABS_HAT3X/Y become the hats; the buttons of
// the joystick (BTN_TRIGGER..), gamepad (BTN_SOUTH..BTN_THUMBR) and
// trigger-happy (BTN_TRIGGER_HAPPY1..40) ranges take the button bytes in the
// order of their key codes. Pure data; any thread.
#pragma once

#include "devicelibs/evdev/DeviceSource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vjm::evdev {

inline constexpr std::size_t kJoystickStateSize = 272;
inline constexpr std::size_t kPovOffset = 32;
inline constexpr std::size_t kButtonOffset = 48;
inline constexpr int kAxisSlots = 8;
inline constexpr int kMaxPovs = 4;
inline constexpr int kMaxButtons = 128;

enum AxisSlot : int {
    kSlotX,
    kSlotY,
    kSlotZ,
    kSlotRx,
    kSlotRy,
    kSlotRz,
    kSlotSlider0,
    kSlotSlider1
};

// The state's byte offset of an axis slot.
constexpr std::size_t AxisOffset(int slot) {
    return static_cast<std::size_t>(slot) * 4;
}

struct LayoutAxis {
    std::uint16_t code = 0;
    int slot = 0;
    AxisInfo info;
};

// Hat i reads ABS_HAT0X + 2i and ABS_HAT0Y + 2i; either may be missing.
struct LayoutHat {
    int index = 0;
    bool hasX = false;
    bool hasY = false;
    AxisInfo x;
    AxisInfo y;
};

struct JoystickLayout {
    std::vector<LayoutAxis> axes;        // ascending slot
    std::vector<LayoutHat> hats;         // ascending index
    std::vector<std::uint16_t> buttons;  // key codes, ascending; button i is byte kButtonOffset + i
};

// Axes whose range is empty (minimum not below maximum) are left out with a
// log entry.
JoystickLayout LayoutFor(const DeviceCapabilities& caps);

}  // namespace vjm::evdev
