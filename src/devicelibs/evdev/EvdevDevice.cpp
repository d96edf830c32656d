/*
 * Presents one joystick node as an InputDevice whose access state moves from not acquired to
 * acquired, and to lost when a read fails. Acquire opens the node through Reopen and UseDevice;
 * Poll and GetDeviceState both go through ReadPending, which drains events into the decoder and
 * records a loss. The object list is fixed at construction, while the decoder is rebuilt at every
 * successful reopen and given the remembered axis ranges again. One mutex guards everything that
 * changes after construction.
 */
#include "devicelibs/evdev/EvdevDevice.h"

#include "devicelibs/evdev/DeviceIdentity.h"
#include "diagnostics/Log.h"

#include <cerrno>
#include <cstring>

namespace vjm::evdev {
namespace {

constexpr const char* kLogFunction = "EvdevDevice";

const Guid& AxisTypeGuid(int slot) {
    static const Guid kBySlot[kAxisSlots] = {kGuidXAxis,  kGuidYAxis,  kGuidZAxis,  kGuidRxAxis,
                                             kGuidRyAxis, kGuidRzAxis, kGuidSlider, kGuidSlider};
    return kBySlot[slot];
}

const char* AxisName(int slot) {
    static const char* const kBySlot[kAxisSlots] = {
        "X Axis", "Y Axis", "Z Axis", "X Rotation", "Y Rotation", "Z Rotation", "Slider", "Slider"};
    return kBySlot[slot];
}

std::vector<InputDeviceObject> ObjectsOf(const JoystickLayout& layout) {
    std::vector<InputDeviceObject> objects;
    for (const LayoutAxis& axis : layout.axes) {
        // The id carries the axis slot, not its position in the layout, because SetAxisRange takes
        // the slot back out of it. Slot 5 gives 0x502.
        objects.push_back(InputDeviceObject{
            AxisTypeGuid(axis.slot),
            MakeObjectType(kObjectAbsoluteAxis, static_cast<std::uint32_t>(axis.slot)),
            AxisName(axis.slot)});
    }
    for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
        objects.push_back(InputDeviceObject{
            kGuidButton, MakeObjectType(kObjectPushButton, static_cast<std::uint32_t>(i)),
            "Button " + std::to_string(i)});
    }
    for (const LayoutHat& hat : layout.hats) {
        objects.push_back(InputDeviceObject{
            kGuidPov, MakeObjectType(kObjectPov, static_cast<std::uint32_t>(hat.index)),
            "Hat Switch " + std::to_string(hat.index)});
    }
    return objects;
}

// Groups errno values by what the caller can do: a missing node reads as unplugged, a permission
// problem as access denied, and the rest as a plain failure.
HRESULT ResultOfOpenError(int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return kInputErrUnplugged;
        case EACCES:
        case EPERM:
            return E_ACCESSDENIED;
        default:
            return E_FAIL;
    }
}

}  // namespace

// Does not open the node: the decoder starts from the values captured at discovery, and reads fail
// until Acquire succeeds. The initialisers after myFound read the member, since `found` has been
// moved from; this relies on myFound being declared before myObjects and myDecoder.
EvdevDevice::EvdevDevice(std::shared_ptr<const JoystickFinder> finder, FoundJoystick found)
    : myFinder(std::move(finder)),
      myFound(std::move(found)),
      myObjects(ObjectsOf(LayoutFor(myFound.caps))),
      myDecoder(LayoutFor(myFound.caps)) {
    myDecoder.Reset(myFound.caps);
}

HRESULT EvdevDevice::EnumObjects(const std::function<bool(const InputDeviceObject&)>& callback,
                                 std::uint32_t typeFilter) {
    if (!callback)
        return E_POINTER;
    // The object list never changes, so no lock is held while the callback runs.
    for (const InputDeviceObject& object : myObjects) {
        // Just the kind byte of the filter counts. The filter kObjectAxis (0x03) matches an
        // absolute axis (0x02), while a filter with no kind bits other than kObjectsAll matches
        // nothing.
        if (typeFilter != kObjectsAll && (object.type & typeFilter & 0xFFu) == 0)
            continue;
        if (!callback(object))
            break;
    }
    return S_OK;
}

HRESULT EvdevDevice::SetAxisRange(std::uint32_t objectId, std::int32_t minimum,
                                  std::int32_t maximum) {
    const HRESULT kNoSuchObject = ResultFromWin32(2);  // ERROR_FILE_NOT_FOUND, as DirectInput
    const int slot = static_cast<int>((objectId >> 8) & 0xFFFFu);
    // Everything outside bits 8-23 must equal the absolute-axis kind. 0x502 passes with slot 5;
    // 0x504, a button, leaves 0x04 and is refused. The slot bound also protects the index into
    // myRanges below.
    if ((objectId & ~0xFFFF00u) != kObjectAbsoluteAxis || slot >= kAxisSlots)
        return kNoSuchObject;
    if (minimum >= maximum)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(myLock);
    if (!myDecoder.SetRange(slot, minimum, maximum))
        return kNoSuchObject;
    // Remembered only after the decoder has accepted it, so that UseDevice can apply it to the
    // next decoder.
    myRanges[static_cast<std::size_t>(slot)] = std::make_pair(minimum, maximum);
    return S_OK;
}

HRESULT EvdevDevice::GetDeviceInfo(InputDeviceInstance& info) {
    std::lock_guard<std::mutex> hold(myLock);
    info.instanceGuid = myFound.instanceGuid;
    info.productGuid = myFound.productGuid;
    info.instanceName = myFound.caps.name;
    info.productName = myFound.caps.name;
    return S_OK;
}

HRESULT EvdevDevice::SetDataFormat(InputDataFormat format) {
    return format == InputDataFormat::kJoystickState ? S_OK : E_INVALIDARG;
}

HRESULT EvdevDevice::SetCooperativeLevel(WindowHandle, std::uint32_t) {
    // Event nodes are shared by all their readers, and whether the window must be
    // in front is the poll thread's check: there is nothing to set.
    return S_OK;
}

HRESULT EvdevDevice::Poll() {
    std::lock_guard<std::mutex> hold(myLock);
    return ReadPending();
}

HRESULT EvdevDevice::Acquire() {
    std::lock_guard<std::mutex> hold(myLock);
    // Already acquired is a success that leaves the open node and decoder untouched. Both other
    // states go on to Reopen, and a failure there keeps the state as it was, so the caller can
    // simply try again.
    if (myAccess == Access::Acquired)
        return S_FALSE;
    const HRESULT result = Reopen();
    if (Failed(result))
        return result;
    myAccess = Access::Acquired;
    return S_OK;
}

HRESULT EvdevDevice::GetDeviceState(JoystickState& state) {
    std::lock_guard<std::mutex> hold(myLock);
    // Drains pending events first, so the state is current even if the caller did not call Poll.
    const HRESULT result = ReadPending();
    if (Failed(result))
        return result;
    static_assert(sizeof(JoystickState) == kJoystickStateSize);
    std::memcpy(&state, myDecoder.State().data(), kJoystickStateSize);
    return S_OK;
}

HRESULT EvdevDevice::RunControlPanel(WindowHandle, std::uint32_t) {
    // Linux joysticks have no settings panel of their driver to show.
    return E_FAIL;
}

HRESULT EvdevDevice::ReadPending() {
    // Tested before the open-device check: a lost device has no open node either and would
    // otherwise be reported as not acquired.
    if (myAccess == Access::Lost)
        return kInputErrInputLost;
    if (myAccess == Access::NotAcquired || !myOpenDevice)
        return kInputErrNotAcquired;
    const DrainResult drained = DrainEvents(*myOpenDevice, myDecoder);
    if (drained.outcome == DrainOutcome::Drained)
        return S_OK;
    if (drained.outcome == DrainOutcome::Gone) {
        VJM_LOG_TRACE(kLogFunction, "%s is gone (%s)", myFound.node.c_str(),
                      myFound.caps.name.c_str());
    } else {
        VJM_LOG_ERROR(kLogFunction, "Reading %s failed: %s", myFound.node.c_str(),
                      std::strerror(drained.error));
    }
    // Closing the node and marking the loss together makes later reads return at once, without
    // touching the node or logging again, until Acquire succeeds. Clearing the flag lets the first
    // failed reopen after this loss be logged.
    myOpenDevice.reset();
    myAccess = Access::Lost;
    myUnavailableLogged = false;
    return kInputErrInputLost;
}

// Tries the old node first, then searches all joysticks for the same instance GUID. Changes
// nothing but the open node and the log flag when both attempts fail.
HRESULT EvdevDevice::Reopen() {
    myOpenDevice.reset();
    int error = 0;
    std::unique_ptr<OpenDevice> device = myFinder->Source().Open(myFound.node, error);
    // An open that succeeds is not enough: the kernel may have given this node number to a
    // different device, which the key comparison detects.
    if (device && IdentityKey(device->Capabilities(), myFound.node) == myFound.identityKey) {
        UseDevice(std::move(device), myFound.node);
        return S_OK;
    }
    device.reset();
    // Replugged devices often come back under another node number.
    Discovery discovery = myFinder->FindAll(false);
    for (FoundJoystick& found : discovery.joysticks) {
        if (found.instanceGuid != myFound.instanceGuid)
            continue;
        // The first match decides. If it cannot be opened, the search ends and `error` holds the
        // reason for the result below.
        device = myFinder->Source().Open(found.node, error);
        if (device) {
            UseDevice(std::move(device), found.node);
            return S_OK;
        }
        break;
    }
    // Still zero when the old node opened but belonged to another device and discovery found no
    // match; the device then counts as unplugged.
    if (error == 0)
        error = ENODEV;
    // Callers may retry Acquire repeatedly, so the failure is logged once until the device is
    // opened or lost again.
    if (!myUnavailableLogged) {
        VJM_LOG_TRACE(kLogFunction, "Cannot open %s (%s): %s", myFound.node.c_str(),
                      myFound.caps.name.c_str(), std::strerror(error));
        myUnavailableLogged = true;
    }
    return ResultOfOpenError(error);
}

// Switches to a newly opened node. The instance GUID and identity key in myFound stay unchanged,
// so a later Reopen still looks for the same device.
void EvdevDevice::UseDevice(std::unique_ptr<OpenDevice> device, const std::string& node) {
    myFound.node = node;
    myFound.caps = device->Capabilities();
    // The objects the callers counted stay as they were; the ranges and the
    // current values come from the reopened node.
    myDecoder = StateDecoder(LayoutFor(myFound.caps));
    for (int slot = 0; slot < kAxisSlots; ++slot) {
        // The new decoder knows nothing of ranges set earlier; without this step positions would
        // change scale after a replug. Slots that were never set are skipped.
        if (const auto& range = myRanges[static_cast<std::size_t>(slot)]) {
            myDecoder.SetRange(slot, range->first, range->second);
        }
    }
    myDecoder.Reset(myFound.caps);
    // Moved last, because the capabilities above are read through `device`.
    myOpenDevice = std::move(device);
    myUnavailableLogged = false;
}

}  // namespace vjm::evdev
