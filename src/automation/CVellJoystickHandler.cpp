/*
 * Looks joysticks up in the handler's own JoystickHandler and wraps the one found in a fresh
 * automation object. Every lookup passes its result to HandOut, which creates the CVellJoystick,
 * attaches it and gives the caller its one reference. A lookup that finds nothing answers S_FALSE
 * with a null pointer, so a caller must test the pointer and not only the result code.
 */
#include "automation/CVellJoystickHandler.h"

#include <optional>

#include "automation/CVellJoystick.h"
#include "automation/Classes.h"
#include "automation/ComObject.h"
#include "automation/LogSettings.h"
#include "platform/Guid.h"

namespace vjm::automation {

namespace {
constexpr std::int32_t kMinAxes = 2;
constexpr std::int32_t kMinButtons = 0;

// The form of the Guid property only: 36 characters, either case, no braces.
std::optional<Guid> GuidOfText(std::string_view text) {
    return GuidFromString(text, /*allowBraces=*/false);
}
}  // namespace

CVellJoystickHandler::CVellJoystickHandler() {
    ConfigureLog();
}

HRESULT CVellJoystickHandler::EnumerateJoysticks(std::int32_t* nbrJoysticks) {
    if (!nbrJoysticks)
        return E_POINTER;
    *nbrJoysticks = static_cast<std::int32_t>(myHandler.Enumerate(kMinAxes, kMinButtons));
    return S_OK;
}

HRESULT CVellJoystickHandler::HandOut(Joystick* device, IVellJoystick** joystick) {
    if (!joystick)
        return E_POINTER;
    *joystick = nullptr;
    if (!device)
        return S_FALSE;
    // Create leaves exactly one reference in `object`: the one passed on to the caller, or
    // released below if attaching fails.
    void* object = nullptr;
    const HRESULT created = ComObject<CVellJoystick>::Create(IVellJoystick::kIid, &object);
    if (Failed(created))
        return created;
    // The void pointer holds an IVellJoystick address, so it is cast back to that type first.
    // Going straight to CVellJoystick could give a wrong address, as that class has several bases.
    auto* typed = static_cast<IVellJoystick*>(object);
    const HRESULT attached = static_cast<CVellJoystick*>(typed)->Attach(device);
    if (Failed(attached)) {
        // Gives up the only reference, which destroys the unattached object; `*joystick` is still
        // null from above.
        typed->Release();
        return attached;
    }
    *joystick = typed;
    return attached;
}

HRESULT CVellJoystickHandler::GetJoystick(std::int32_t index, IVellJoystick** joystick) {
    return HandOut(myHandler.GetByIndex(index), joystick);
}

HRESULT CVellJoystickHandler::GetJoystickById(std::int32_t joystickId, IVellJoystick** joystick) {
    return HandOut(myHandler.GetById(joystickId), joystick);
}

HRESULT CVellJoystickHandler::GetJoystickByName(std::string_view Name, IVellJoystick** joystick) {
    return HandOut(myHandler.GetByName(Name), joystick);
}

HRESULT CVellJoystickHandler::GetJoystickByGuid(std::string_view instanceGuid,
                                                IVellJoystick** joystick) {
    // Text that is no valid GUID is treated like an unknown device: no lookup is made and HandOut
    // answers S_FALSE, not an error.
    const std::optional<Guid> guid = GuidOfText(instanceGuid);
    return HandOut(guid ? myHandler.GetByGuid(*guid) : nullptr, joystick);
}

HRESULT CVellJoystickHandler::GetJoystickByProductGuid(std::string_view ProductGuid,
                                                       IVellJoystick** joystick) {
    const std::optional<Guid> guid = GuidOfText(ProductGuid);
    return HandOut(guid ? myHandler.GetByProductGuid(*guid) : nullptr, joystick);
}

HRESULT CVellJoystickHandler::FindConnectionPoint(const IID&, IConnectionPoint** point) {
    if (!point)
        return E_POINTER;
    *point = nullptr;
    return CONNECT_E_NOCONNECTION;
}

// IUnknown and IDispatch are answered through the IVellJoystickHandler base, so a query for
// IUnknown gives the same address each time, as COM identity requires. Each cast also fixes which
// base's address goes into the void pointer.
void* CVellJoystickHandler::FindInterface(const IID& iid) {
    if (iid == IUnknown::kIid || iid == IDispatch::kIid || iid == IVellJoystickHandler::kIid)
        return static_cast<IVellJoystickHandler*>(this);
    if (iid == IConnectionPointContainer::kIid)
        return static_cast<IConnectionPointContainer*>(this);
    return nullptr;
}

HRESULT CreateVellJoystickHandler(const IID& iid, void** object) {
    return ComObject<CVellJoystickHandler>::Create(iid, object);
}

}  // namespace vjm::automation
