// Factory of the input system that reads real joysticks through Linux evdev.
#pragma once

#include <memory>

namespace vjm {

class InputSystem;

// The evdev-backed input system; nullptr while the backend is not available.
std::unique_ptr<InputSystem> CreateEvdevInputSystem();

}  // namespace vjm
