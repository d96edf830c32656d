// Tells joysticks from the other input devices by what their event node reports.
//
// Used where udev's classification (ID_INPUT_JOYSTICK) is not available. A node
// counts as a joystick when it has absolute X and Y axes and at least one
// joystick or gamepad button (BTN_TRIGGER..BTN_THUMBR), and is not a pen, a
// touchpad or a motion sensor. Pure function; any thread.
#pragma once

#include "devicelibs/evdev/DeviceSource.h"

namespace vjm::evdev {

bool IsJoystick(const DeviceCapabilities& caps);

}  // namespace vjm::evdev
