#include "devicelibs/evdev/EvdevInputSystem.h"

namespace vjm {

class InputSystem {
public:
    virtual ~InputSystem() = default;
};

std::unique_ptr<InputSystem> CreateEvdevInputSystem() { return nullptr; }

}  // namespace vjm
