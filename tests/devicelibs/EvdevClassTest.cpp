/*
 * Feeds capability sets to IsJoystick and compares the verdicts. The builders here describe
 * devices that resemble a joystick in part, and the Without helpers take one needed feature away
 * from a real stick, so each rejected row rests on a different missing or disqualifying trait.
 */
#include "EvdevFixtures.h"
#include "devicelibs/evdev/DeviceClass.h"

#include <gtest/gtest.h>

namespace vjm::evdev {
namespace {

using fixtures::AddAxis;
using fixtures::AddKeys;

DeviceCapabilities Touchpad() {
    DeviceCapabilities caps;
    AddAxis(caps, ABS_X, 0, 3000, 0);
    AddAxis(caps, ABS_Y, 0, 2000, 0);
    AddKeys(caps, {BTN_LEFT, BTN_TOOL_FINGER, BTN_TOUCH});
    return caps;
}

// BTN_0 lies below the joystick button range and the pen codes lie above the gamepad range, so X
// and Y alone must not be enough.
DeviceCapabilities PenTablet() {
    DeviceCapabilities caps;
    AddAxis(caps, ABS_X, 0, 15200, 0);
    AddAxis(caps, ABS_Y, 0, 9500, 0);
    AddKeys(caps, {BTN_TOOL_PEN, BTN_STYLUS, BTN_0});
    return caps;
}

DeviceCapabilities MotionSensors() {
    DeviceCapabilities caps;
    for (const std::uint16_t code : {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ}) {
        AddAxis(caps, code, -32768, 32767, 0);
    }
    // With X, Y and BTN_SOUTH this set has the axes and a gamepad button; the accelerometer
    // property is what must rule it out.
    caps.properties.set(INPUT_PROP_ACCELEROMETER);
    AddKeys(caps, {BTN_SOUTH});
    return caps;
}

// The argument is a copy, so the caller's set stays whole.
DeviceCapabilities WithoutY(DeviceCapabilities caps) {
    caps.absoluteAxes.erase(ABS_Y);
    return caps;
}

DeviceCapabilities WithoutButtons(DeviceCapabilities caps) {
    caps.keys.reset();
    return caps;
}

TEST(EvdevClassTest, OnlyAbsoluteXAndYWithAJoystickOrGamepadButtonMakeAJoystick) {
    struct Row {
        const char* what;
        DeviceCapabilities caps;
        bool joystick;
    };
    const Row rows[] = {
        {"flight stick", fixtures::Extreme3dPro(), true},
        {"gamepad", fixtures::Xbox360Pad(), true},
        {"mouse", fixtures::UsbMouse(), false},
        {"keyboard", fixtures::UsbKeyboard(), false},
        {"touchpad", Touchpad(), false},
        {"pen tablet", PenTablet(), false},
        {"motion sensors", MotionSensors(), false},
        {"stick without Y", WithoutY(fixtures::Extreme3dPro()), false},
        {"stick without buttons", WithoutButtons(fixtures::Extreme3dPro()), false},
    };
    for (const Row& row : rows) EXPECT_EQ(IsJoystick(row.caps), row.joystick) << row.what;
}

}  // namespace
}  // namespace vjm::evdev
