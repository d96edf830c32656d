#include "devicelibs/evdev/EvdevInputSystem.h"

#include "devicelibs/InputSystem.h"

namespace vjm {

// Placeholder until the evdev backend lands.
std::unique_ptr<InputSystem> CreateEvdevInputSystem() { return nullptr; }

}  // namespace vjm
