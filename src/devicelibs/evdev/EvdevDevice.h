// One evdev joystick behind the DirectInput-shaped device interface.
//
// Owns the open event node (opened by Acquire, closed when the device is gone),
// the state decoder and the axis ranges set on it. Poll and GetDeviceState read
// every pending event without blocking; a node that reports ENODEV makes both
// fail with kInputErrInputLost until Acquire opens the device again, at its old
// node or, if it came back under another number, wherever discovery finds its
// instance GUID.
//
// Threads: every member takes the device's lock, so the poll thread, the owner's
// command thread and RunControlPanel's caller may all call in.
#pragma once

#include "devicelibs/InputSystem.h"
#include "devicelibs/evdev/JoystickFinder.h"
#include "devicelibs/evdev/StateDecoder.h"

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vjm::evdev {

class EvdevDevice final : public InputDevice {
  public:
    EvdevDevice(std::shared_ptr<const JoystickFinder> finder, FoundJoystick found);

    HRESULT EnumObjects(const std::function<bool(const InputDeviceObject&)>& callback,
                        std::uint32_t typeFilter) override;
    HRESULT SetAxisRange(std::uint32_t objectId, std::int32_t minimum,
                         std::int32_t maximum) override;
    HRESULT GetDeviceInfo(InputDeviceInstance& info) override;
    HRESULT SetDataFormat(InputDataFormat format) override;
    HRESULT SetCooperativeLevel(WindowHandle window, std::uint32_t flags) override;
    HRESULT Poll() override;
    HRESULT Acquire() override;
    HRESULT GetDeviceState(JoystickState& state) override;
    HRESULT RunControlPanel(WindowHandle owner, std::uint32_t flags) override;

  private:
    enum class Access { NotAcquired, Acquired, Lost };

    HRESULT ReadPending();  // holds myLock
    HRESULT Reopen();       // holds myLock
    void UseDevice(std::unique_ptr<OpenDevice> device, const std::string& node);

    std::mutex myLock;
    const std::shared_ptr<const JoystickFinder> myFinder;
    FoundJoystick myFound;  // guarded by myLock
    const std::vector<InputDeviceObject> myObjects;
    StateDecoder myDecoder;  // guarded by myLock
    std::array<std::optional<std::pair<std::int32_t, std::int32_t>>, kAxisSlots>
        myRanges;                              // guarded by myLock
    std::unique_ptr<OpenDevice> myOpenDevice;  // guarded by myLock
    Access myAccess = Access::NotAcquired;     // guarded by myLock
    bool myUnavailableLogged = false;          // guarded by myLock
};

}  // namespace vjm::evdev
