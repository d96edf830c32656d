/*
 * Keeps a list of joystick objects in step with the controllers the input system reports. An
 * enumeration clears the found flag of each listed joystick, lets the device callback set it again
 * or append a new joystick, and then drops the entries still unmarked. Each entry counts as a
 * hold, so a joystick that someone else also holds stays listed while its controller is gone. The
 * lookups are linear scans in list order, so the first match wins.
 */
#include "joystick/JoystickHandler.h"

#include "core/CommandItem.h"
#include "diagnostics/Log.h"

namespace vjm {
namespace {

// Matched as a substring, so the model may stand anywhere in the device name.
constexpr const char* kExcludedModel = "K4630";  // jog dials, which the jog dial handler serves

}  // namespace

void HoldJoystick(Joystick& joystick) {
    joystick.HoldCount().fetch_add(1);
}

void ReleaseJoystick(Joystick* joystick) {
    if (joystick == nullptr)
        return;
    std::atomic<std::int32_t>& holds = joystick->HoldCount();
    std::int32_t count = holds.load();
    // A failed exchange reloads count, so the limit is tested again against the current value.
    // With 2 holds the count becomes 1 and the object lives; the next release sees 1, skips the
    // loop and deletes.
    while (count >= 2) {
        if (holds.compare_exchange_weak(count, count - 1))
            return;
    }
    delete joystick;
}

JoystickHandler::JoystickHandler() = default;

JoystickHandler::~JoystickHandler() {
    std::lock_guard<std::mutex> lock(myLock);
    for (auto entry = myJoystickList.rbegin(); entry != myJoystickList.rend(); ++entry) {
        ReleaseJoystick(*entry);
    }
    myJoystickList.clear();
    myDirectInput.reset();
}

std::uint32_t JoystickHandler::Enumerate(std::int32_t minAxes, std::int32_t minButtons) {
    std::lock_guard<std::mutex> lock(myLock);
    if (!myDirectInput) {
        const HRESULT created = CreateInputSystem(myDirectInput);
        if (created != S_OK || !myDirectInput) {
            myDirectInput.reset();
            VJM_LOG_ERROR("", "Cannot initialize directx for joystick DirectInput8Create hr = %d",
                          static_cast<int>(created));
            return 0;
        }
    }
    // Stored before the enumeration because OnDevice reads both limits from the members.
    myMinAxes = minAxes;
    myMinButtons = minButtons;
    VJM_LOG_TRACE("", "1 myJoystickList.size() %d", static_cast<int>(myJoystickList.size()));
    for (Joystick* joystick : myJoystickList) joystick->SetFoundFlag(false);
    VJM_LOG_TRACE("", "2 myJoystickList.size() %d", static_cast<int>(myJoystickList.size()));

    // The callback runs with myLock already held, so OnDevice must not lock it again: std::mutex
    // is not recursive.
    const HRESULT enumerated = myDirectInput->EnumDevices(
        kDeviceClassGameController, kEnumAttachedOnly, [this](const InputDeviceInstance& instance) {
            OnDevice(instance);
            return true;
        });
    // After a failed enumeration the cleared flags prove nothing, so no joystick is deactivated or
    // removed.
    if (Succeeded(enumerated)) {
        for (auto entry = myJoystickList.begin(); entry != myJoystickList.end();) {
            Joystick* joystick = *entry;
            if (joystick->FoundFlag()) {
                ++entry;
                continue;
            }
            joystick->SetStatus(-kJoystickConnected);
            joystick->DeActivate();
            // Below 2, only the list's own hold is left. Otherwise the entry stays, and OnDevice
            // can find it by instance GUID and start it again when the controller returns.
            if (joystick->HoldCount().load() < 2) {
                entry = myJoystickList.erase(entry);
                delete joystick;
            } else {
                ++entry;
            }
        }
    }
    return static_cast<std::uint32_t>(myJoystickList.size());
}

void JoystickHandler::OnDevice(const InputDeviceInstance& instance) {
    VJM_LOG_TRACE("", "pThis->myJoystickList.size() %d", static_cast<int>(myJoystickList.size()));
    Joystick* known = nullptr;
    for (Joystick* joystick : myJoystickList) {
        if (joystick->GetInstanceGuid() == instance.instanceGuid && !joystick->FoundFlag()) {
            known = joystick;
            break;
        }
    }
    if (known != nullptr) {
        known->SetFoundFlag(true);
        known->SetStatus(kJoystickConnected);
        known->Start();
    }
    VJM_LOG_TRACE("", "After pThis->myJoystickList.size() %d",
                  static_cast<int>(myJoystickList.size()));
    if (known != nullptr)
        return;

    std::unique_ptr<InputDevice> device;
    if (Failed(myDirectInput->CreateDevice(instance.instanceGuid, device)) || !device)
        return;
    auto joystick = std::make_unique<Joystick>(std::move(device), kAxisRange);
    // The order matters: the counts are read only once InitDevice has succeeded, and Init runs
    // only for a controller that meets both limits.
    const bool accepted =
        Succeeded(joystick->InitDevice()) && joystick->GetAxisCount() >= myMinAxes &&
        joystick->GetButtonCount() >= myMinButtons && Succeeded(joystick->Init()) &&
        joystick->GetName().find(kExcludedModel) == std::string::npos;
    if (!accepted)
        return;  // destroying it stops whatever it started

    // From here the list's hold owns the object, no longer the unique_ptr.
    Joystick* listed = joystick.release();
    myJoystickList.push_back(listed);
    HoldJoystick(*listed);
    listed->Post(new SetCommand(kPropertyId, myNextId));
    listed->SetFoundFlag(true);
    listed->SetStatus(kJoystickConnected);
    // Advances for accepted controllers only: the first gets 0 and the second 1, and if 0 is
    // removed the next newcomer still gets 2.
    myNextId++;
}

Joystick* JoystickHandler::GetByIndex(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= myJoystickList.size())
        return nullptr;
    return myJoystickList[static_cast<std::size_t>(index)];
}

Joystick* JoystickHandler::GetById(std::int32_t id) const {
    for (Joystick* joystick : myJoystickList) {
        if (joystick->GetId() == id)
            return joystick;
    }
    return nullptr;
}

Joystick* JoystickHandler::GetByName(std::string_view name) const {
    for (Joystick* joystick : myJoystickList) {
        const std::string& own = joystick->GetName();
        if (own.size() >= name.size() && own.compare(0, name.size(), name) == 0)
            return joystick;
    }
    return nullptr;
}

Joystick* JoystickHandler::GetByGuid(const Guid& instanceGuid) const {
    for (Joystick* joystick : myJoystickList) {
        if (joystick->GetInstanceGuid() == instanceGuid)
            return joystick;
    }
    return nullptr;
}

Joystick* JoystickHandler::GetByProductGuid(const Guid& productGuid) const {
    for (Joystick* joystick : myJoystickList) {
        // Units of the same model share a product GUID, so this yields the one listed first.
        if (joystick->GetProductGuid() == productGuid)
            return joystick;
    }
    return nullptr;
}

}  // namespace vjm
