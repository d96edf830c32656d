#include "devicelibs/evdev/DeviceClass.h"

namespace vjm::evdev {

bool IsJoystick(const DeviceCapabilities& caps) {
    if (!caps.eventTypes.test(EV_ABS) || !caps.eventTypes.test(EV_KEY))
        return false;
    if (!caps.absoluteAxes.contains(ABS_X) || !caps.absoluteAxes.contains(ABS_Y))
        return false;
    if (caps.properties.test(INPUT_PROP_ACCELEROMETER))
        return false;
    // Tablets and touchpads also report absolute X and Y.
    if (caps.keys.test(BTN_TOOL_PEN) || caps.keys.test(BTN_STYLUS) ||
        caps.keys.test(BTN_TOOL_FINGER)) {
        return false;
    }
    // BTN_JOYSTICK starts the joystick buttons and the gamepad buttons follow
    // up to BTN_THUMBR; BTN_DIGI after them belongs to tablets.
    for (unsigned code = BTN_JOYSTICK; code < BTN_DIGI; ++code) {
        if (caps.keys.test(code))
            return true;
    }
    return false;
}

}  // namespace vjm::evdev
