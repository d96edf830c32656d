// Factory of the input system that reads real joysticks through Linux evdev.
//
// Joysticks are found with libudev, or by scanning /dev/input where udev is not
// running (JoystickFinder.h), and read with libevdev. The settings overload lets
// tests feed recorded devices through a device source of their own.
#pragma once

#include <memory>

#include "devicelibs/evdev/DeviceSource.h"
#include "devicelibs/evdev/JoystickFinder.h"

namespace vjm {

class InputSystem;

struct EvdevSettings {
    std::shared_ptr<evdev::DeviceSource> source;  // libevdev when empty
    evdev::FinderSettings finder;
};

// The evdev-backed input system over libevdev and the system's folders.
std::unique_ptr<InputSystem> CreateEvdevInputSystem();
std::unique_ptr<InputSystem> CreateEvdevInputSystem(EvdevSettings settings);

}  // namespace vjm
