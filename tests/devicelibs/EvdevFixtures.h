// Capabilities of real devices as their event nodes report them, for the evdev tests.
#pragma once

#include "devicelibs/evdev/DeviceSource.h"

#include <initializer_list>

namespace vjm::evdev::fixtures {

// Sets the event type along with the axis, so the two agree as they would for a real node.
// AxisInfo takes the value first, while this function takes it last. Adding a code again replaces
// its earlier entry.
inline void AddAxis(DeviceCapabilities& caps, std::uint16_t code, std::int32_t minimum,
                    std::int32_t maximum, std::int32_t value) {
    caps.eventTypes.set(EV_ABS);
    caps.absoluteAxes[code] = AxisInfo{value, minimum, maximum, 0, 0, 0};
}

// Marks keys that exist, not keys held down; those go into keysDown.
inline void AddKeys(DeviceCapabilities& caps, std::initializer_list<unsigned> codes) {
    caps.eventTypes.set(EV_KEY);
    for (const unsigned code : codes) caps.keys.set(code);
}

// Vendor and product end up in the product GUID. The phys string names the port, so passing
// another one describes the same model plugged in elsewhere.
inline DeviceCapabilities UsbDevice(const char* name, const char* phys, std::uint16_t vendor,
                                    std::uint16_t product) {
    DeviceCapabilities caps;
    caps.name = name;
    caps.phys = phys;
    caps.bustype = 0x03;
    caps.vendor = vendor;
    caps.product = product;
    caps.eventTypes.set(EV_SYN);
    return caps;
}

// Logitech Extreme 3D Pro: 10-bit stick, 8-bit twist and throttle, one hat, 12 buttons.
inline DeviceCapabilities Extreme3dPro(const char* phys = "usb-0000:00:14.0-2/input0") {
    DeviceCapabilities caps = UsbDevice("Logitech Logitech Extreme 3D", phys, 0x046d, 0xc215);
    caps.eventTypes.set(EV_MSC);
    // Stick and twist rest at 512 and 128, which scale to exactly 0, while the throttle rests at
    // the end of its range and scales to -1000. The tests rely on these values.
    AddAxis(caps, ABS_X, 0, 1023, 512);
    AddAxis(caps, ABS_Y, 0, 1023, 512);
    AddAxis(caps, ABS_RZ, 0, 255, 128);
    AddAxis(caps, ABS_THROTTLE, 0, 255, 0);
    AddAxis(caps, ABS_HAT0X, -1, 1, 0);
    AddAxis(caps, ABS_HAT0Y, -1, 1, 0);
    // Button numbers follow the key codes, making BTN_TRIGGER button 0 and BTN_BASE6 button 11.
    AddKeys(caps, {BTN_TRIGGER, BTN_THUMB, BTN_THUMB2, BTN_TOP, BTN_TOP2, BTN_PINKIE, BTN_BASE,
                   BTN_BASE2, BTN_BASE3, BTN_BASE4, BTN_BASE5, BTN_BASE6});
    return caps;
}

// Microsoft X-Box 360 pad: 16-bit sticks, 8-bit triggers, d-pad as a hat.
inline DeviceCapabilities Xbox360Pad() {
    DeviceCapabilities caps =
        UsbDevice("Microsoft X-Box 360 pad", "usb-0000:00:14.0-3/input0", 0x045e, 0x028e);
    caps.eventTypes.set(EV_FF);
    for (const std::uint16_t code : {ABS_X, ABS_Y, ABS_RX, ABS_RY}) {
        AddAxis(caps, code, -32768, 32767, 0);
    }
    // The triggers are absolute axes that rest at their minimum, so they read as fully released
    // and not as centred.
    AddAxis(caps, ABS_Z, 0, 255, 0);
    AddAxis(caps, ABS_RZ, 0, 255, 0);
    AddAxis(caps, ABS_HAT0X, -1, 1, 0);
    AddAxis(caps, ABS_HAT0Y, -1, 1, 0);
    // The codes have gaps, such as between BTN_EAST and BTN_NORTH, so a button's number is not its
    // code minus BTN_SOUTH.
    AddKeys(caps, {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_SELECT, BTN_START,
                   BTN_MODE, BTN_THUMBL, BTN_THUMBR});
    return caps;
}

// Movement is relative only and the buttons lie below the joystick range, so both conditions for a
// joystick fail.
inline DeviceCapabilities UsbMouse() {
    DeviceCapabilities caps =
        UsbDevice("Logitech USB Optical Mouse", "usb-0000:00:14.0-4/input0", 0x046d, 0xc077);
    caps.eventTypes.set(EV_REL);
    caps.relativeAxes.set(REL_X);
    caps.relativeAxes.set(REL_Y);
    caps.relativeAxes.set(REL_WHEEL);
    AddKeys(caps, {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE});
    return caps;
}

inline DeviceCapabilities UsbKeyboard() {
    DeviceCapabilities caps =
        UsbDevice("Dell KB216 Wired Keyboard", "usb-0000:00:14.0-5/input0", 0x413c, 0x2113);
    caps.eventTypes.set(EV_LED);
    // An unbroken run of key codes and no axes.
    for (unsigned code = KEY_ESC; code <= KEY_KPDOT; ++code) AddKeys(caps, {code});
    return caps;
}

}  // namespace vjm::evdev::fixtures
