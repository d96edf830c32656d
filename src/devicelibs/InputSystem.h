// The input-system interface through which joysticks are found and read.
// (Placeholder: the full interface replaces this.)
#pragma once

namespace vjm {

class InputSystem {
public:
    virtual ~InputSystem() = default;
};

}  // namespace vjm
