/*
 * Lists joysticks to a caller and opens the one it picks, both from the results of a
 * JoystickFinder. EnumDevices stores its whole search in myLastFound and reports from there;
 * CreateDevice looks the GUID up in that list and searches again only on a miss. The factories at
 * the end supply the device source and hand the finder, by shared pointer, to the input system and
 * on to the devices it creates.
 */
#include "devicelibs/evdev/EvdevInputSystem.h"

#include "devicelibs/InputSystem.h"
#include "devicelibs/evdev/EvdevDevice.h"
#include "devicelibs/evdev/LibevdevSource.h"

#include <utility>
#include <vector>

namespace vjm {
namespace {

constexpr std::uint32_t kDeviceClassAll = 0;

// Enumerates joysticks and creates their devices. Used by the enumerating
// thread only; the devices it creates are independent of it.
class EvdevInputSystem final : public InputSystem {
  public:
    explicit EvdevInputSystem(std::shared_ptr<const evdev::JoystickFinder> finder)
        : myFinder(std::move(finder)) {}

    HRESULT EnumDevices(std::uint32_t deviceClass, std::uint32_t,
                        const std::function<bool(const InputDeviceInstance&)>& callback) override {
        if (!callback)
            return E_POINTER;
        // A class that joysticks cannot belong to gives an empty listing, not an error: S_OK
        // without a single callback.
        if (deviceClass != kDeviceClassGameController && deviceClass != kDeviceClassAll) {
            return S_OK;
        }
        // Event nodes exist only for attached devices, so every listing is "attached only".
        myLastFound = myFinder->FindAll().joysticks;
        for (const evdev::FoundJoystick& found : myLastFound) {
            const InputDeviceInstance instance{found.instanceGuid, found.productGuid,
                                               found.caps.name, found.caps.name};
            // False from the callback ends the listing early, yet myLastFound keeps all joysticks
            // of the search.
            if (!callback(instance))
                break;
        }
        return S_OK;
    }

    HRESULT CreateDevice(const Guid& instanceGuid, std::unique_ptr<InputDevice>& device) override {
        // Cleared first, so a failed call leaves the caller with null, not an old device.
        device.reset();
        const evdev::FoundJoystick* found = Find(instanceGuid);
        if (!found) {
            // A GUID may come from an earlier run, before any listing here. This search passes
            // false to keep the log quiet.
            myLastFound = myFinder->FindAll(false).joysticks;
            found = Find(instanceGuid);
        }
        if (!found)
            return kInputErrDeviceNotRegistered;
        device = std::make_unique<evdev::EvdevDevice>(myFinder, *found);
        return S_OK;
    }

  private:
    // The pointer aims into myLastFound and dangles once that list is assigned again.
    const evdev::FoundJoystick* Find(const Guid& instanceGuid) const {
        for (const evdev::FoundJoystick& found : myLastFound) {
            if (found.instanceGuid == instanceGuid)
                return &found;
        }
        return nullptr;
    }

    const std::shared_ptr<const evdev::JoystickFinder> myFinder;
    std::vector<evdev::FoundJoystick> myLastFound;
};

}  // namespace

std::unique_ptr<InputSystem> CreateEvdevInputSystem() {
    return CreateEvdevInputSystem({});
}

std::unique_ptr<InputSystem> CreateEvdevInputSystem(EvdevSettings settings) {
    // The overload without arguments arrives here with an empty source.
    if (!settings.source)
        settings.source = std::make_shared<evdev::LibevdevSource>();
    return std::make_unique<EvdevInputSystem>(std::make_shared<const evdev::JoystickFinder>(
        std::move(settings.source), std::move(settings.finder)));
}

}  // namespace vjm
