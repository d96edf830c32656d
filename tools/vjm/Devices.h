// Creating the three handlers and finding the device a user names.
//
// Client's-thread helpers of the tool; they use only the public classes.
#pragma once

#include <optional>
#include <string>

#include "vjm/VellJoystickModule.h"

namespace vjm::tool {

struct Handlers {
    ComPtr<IVellJoystickHandler> joysticks;
    ComPtr<IVellKeyPadHandler> keypads;
    ComPtr<IVellJogDialHandler> jogdials;
};

// Creates the handlers asked for. A joystick handler that cannot be created is a
// ToolError ("not available in this build"); keypad and jog dial handlers that
// cannot be created are left empty (no devices of that kind).
Handlers CreateHandlers(bool joysticks, bool keypads, bool jogdials);

// The joystick named by INDEX, instance or product GUID, or a prefix of its name;
// the first joystick when `selector` is empty. ToolError naming the selector if
// there is none.
ComPtr<IVellJoystick> SelectJoystick(IVellJoystickHandler& handler,
                                     const std::optional<std::string>& selector);

// Counts from the Enumerate... call; 0 for an empty handler or a failed call.
std::int32_t CountJoysticks(IVellJoystickHandler* handler);
std::int32_t CountKeyPads(IVellKeyPadHandler* handler);
std::int32_t CountJogDials(IVellJogDialHandler* handler);

}  // namespace vjm::tool
