/*
 * Creates the device handlers the caller asks for, counts their devices and finds one joystick
 * from a user's selector. The counters turn a null handler, a failed call or a negative count into
 * 0, so callers need no checks of their own. SelectJoystick either returns a joystick or throws a
 * ToolError.
 */
#include "Devices.h"

#include <algorithm>
#include <cctype>

#include "Command.h"

namespace vjm::tool {

namespace {

// At most nine digits, so std::stoi cannot overflow: 999999999 still fits in an int. A sign is not
// a digit, so "-1" is not an index.
bool IsIndex(const std::string& text) {
    return !text.empty() && text.size() < 10 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

Handlers CreateHandlers(bool joysticks, bool keypads, bool jogdials) {
    Handlers handlers;
    if (joysticks && Failed(CreateInstance(CLSID_VellJoystickHandler, handlers.joysticks))) {
        NotAvailable("the joystick handler");
    }
    // Unlike the joystick handler above, a failure to create this one or the next is not reported
    // here.
    if (keypads)
        CreateInstance(CLSID_VellKeyPadHandler, handlers.keypads);
    if (jogdials)
        CreateInstance(CLSID_VellJogDialHandler, handlers.jogdials);
    return handlers;
}

std::int32_t CountJoysticks(IVellJoystickHandler* handler) {
    std::int32_t count = 0;
    // Compares with S_OK itself, so other success codes also count as no devices.
    if (handler == nullptr || handler->EnumerateJoysticks(&count) != S_OK)
        return 0;
    return std::max(count, 0);
}

std::int32_t CountKeyPads(IVellKeyPadHandler* handler) {
    std::int32_t count = 0;
    if (handler == nullptr || handler->EnumerateKeyPads(&count) != S_OK)
        return 0;
    return std::max(count, 0);
}

std::int32_t CountJogDials(IVellJogDialHandler* handler) {
    std::int32_t count = 0;
    if (handler == nullptr || handler->EnumerateJogDials(&count) != S_OK)
        return 0;
    return std::max(count, 0);
}

ComPtr<IVellJoystick> SelectJoystick(IVellJoystickHandler& handler,
                                     const std::optional<std::string>& selector) {
    const std::int32_t count = CountJoysticks(&handler);
    ComPtr<IVellJoystick> joystick;
    if (!selector) {
        if (count == 0 || handler.GetJoystick(0, joystick.Put()) != S_OK) {
            throw ToolError("no joystick found");
        }
        return joystick;
    }
    const std::string& text = *selector;
    // Tries index, then GUID, then name, so a joystick whose name is a short number cannot be
    // picked by that name.
    if (IsIndex(text)) {
        handler.GetJoystick(std::stoi(text), joystick.Put());
    } else if (auto guid = UuidFromString(text)) {
        // The library takes the 36-character form only; braces are a convenience here.
        std::string plain = ToString(*guid);
        // The GUID is tried as a single device's first and as a product's second.
        if (handler.GetJoystickByGuid(plain, joystick.Put()) != S_OK) {
            handler.GetJoystickByProductGuid(plain, joystick.Put());
        }
    } else {
        handler.GetJoystickByName(text, joystick.Put());
    }
    // The lookups above drop their results; this one test catches a miss on every path.
    if (!joystick) {
        throw ToolError("no joystick \"" + text + "\" found (" + std::to_string(count) +
                        (count == 1 ? " joystick" : " joysticks") + " attached)");
    }
    return joystick;
}

}  // namespace vjm::tool
