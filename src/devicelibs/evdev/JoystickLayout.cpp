/*
 * Decides which evdev codes of a device feed which axis, hat and button of the joystick state.
 * LayoutFor works only from the capabilities, in three passes: axes with sliders, hats, then
 * buttons. Axes and hats are kept only if their range is not empty, which later scaling relies on.
 */
#include "devicelibs/evdev/JoystickLayout.h"

#include "diagnostics/Log.h"

#include <array>

namespace vjm::evdev {
namespace {

// The position in this array is the slot number, so it must match the order of AxisSlot.
constexpr std::array<std::uint16_t, 6> kMainAxes = {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ};
// Listed by priority: the earlier entries get the sliders when a device has more than two.
constexpr std::array<std::uint16_t, 6> kSliderCandidates = {ABS_THROTTLE, ABS_RUDDER, ABS_WHEEL,
                                                            ABS_GAS,      ABS_BRAKE,  ABS_MISC};

bool UsableRange(const DeviceCapabilities& caps, std::uint16_t code, const AxisInfo& info) {
    if (info.minimum < info.maximum)
        return true;
    VJM_LOG_TRACE("EvdevInputSystem", "%s: axis 0x%02x has the empty range %d..%d and is ignored",
                  caps.name.c_str(), code, info.minimum, info.maximum);
    return false;
}

// BTN_DIGI itself is excluded, since the tablet tool codes begin there.
bool IsButtonCode(unsigned code) {
    return (code >= BTN_JOYSTICK && code < BTN_DIGI) ||
           (code >= BTN_TRIGGER_HAPPY1 && code <= BTN_TRIGGER_HAPPY40);
}

}  // namespace

JoystickLayout LayoutFor(const DeviceCapabilities& caps) {
    JoystickLayout layout;
    // A missing axis leaves its slot empty and the others stay put: with only ABS_X and ABS_RZ,
    // the slots used are 0 and 5.
    for (int slot = 0; slot < static_cast<int>(kMainAxes.size()); ++slot) {
        const auto found = caps.absoluteAxes.find(kMainAxes[slot]);
        if (found == caps.absoluteAxes.end())
            continue;
        if (!UsableRange(caps, found->first, found->second))
            continue;
        layout.axes.push_back(LayoutAxis{found->first, slot, found->second});
    }
    int slider = kSlotSlider0;
    for (const std::uint16_t code : kSliderCandidates) {
        if (slider > kSlotSlider1)
            break;
        const auto found = caps.absoluteAxes.find(code);
        if (found == caps.absoluteAxes.end())
            continue;
        if (!UsableRange(caps, code, found->second))
            continue;
        // The slider number advances only for a usable axis, so gaps close up. With ABS_RUDDER and
        // ABS_GAS alone, rudder becomes slider 0 and gas slider 1.
        layout.axes.push_back(LayoutAxis{code, slider++, found->second});
    }
    for (int index = 0; index < kMaxPovs; ++index) {
        LayoutHat hat;
        hat.index = index;
        // The codes of the hats alternate X and Y, hence the step of two: index 1 gives ABS_HAT1X
        // and ABS_HAT1Y.
        const auto x = caps.absoluteAxes.find(static_cast<std::uint16_t>(ABS_HAT0X + 2 * index));
        const auto y = caps.absoluteAxes.find(static_cast<std::uint16_t>(ABS_HAT0Y + 2 * index));
        if (x != caps.absoluteAxes.end() && UsableRange(caps, x->first, x->second)) {
            hat.hasX = true;
            hat.x = x->second;
        }
        if (y != caps.absoluteAxes.end() && UsableRange(caps, y->first, y->second)) {
            hat.hasY = true;
            hat.y = y->second;
        }
        // One usable direction is enough. The hat keeps its own index, so a device with only hat 2
        // still fills the third POV.
        if (hat.hasX || hat.hasY)
            layout.hats.push_back(hat);
    }
    // The button ranges hold 32 + 40 codes, so every button finds a byte.
    static_assert((BTN_DIGI - BTN_JOYSTICK) + (BTN_TRIGGER_HAPPY40 - BTN_TRIGGER_HAPPY1 + 1) <=
                  kMaxButtons);
    // Walking the codes upwards yields the ascending order that button numbers depend on.
    for (unsigned code = 0; code < KEY_CNT; ++code) {
        if (caps.keys.test(code) && IsButtonCode(code)) {
            layout.buttons.push_back(static_cast<std::uint16_t>(code));
        }
    }
    return layout;
}

}  // namespace vjm::evdev
