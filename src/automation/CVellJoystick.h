// CVellJoystick: the client's view of one Joystick device object (IVellJoystick,
// events _IVellJoystickEvents).
//
// Owns its own command thread (it is a MainThread, idle wait 10 ms once attached),
// the connection list of its event sinks, and one hold on the Joystick it is
// attached to. The Joystick calls the notification callbacks (OnButton, OnMove,
// OnStatus, OnError) on its own thread; they only post event commands here, and
// this object's command thread fires the events to the sinks in connection order.
// Moves still waiting are replaced by the newest one, so slow sinks see the latest
// position rather than a backlog.
//
// Threads: the IVellJoystick members, Attach and Close belong to the client's
// thread (one call at a time, as in an apartment); sinks may also call members
// from inside an event. The callbacks come from the Joystick's thread. Close and
// destruction stop the command thread before they let go of the Joystick, under
// the close lock, so no event is fired for a device object that is going away.
// A CVellJoystick that a client creates directly has no Joystick: its members
// answer E_FAIL.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "automation/AutomationObject.h"
#include "core/MainThread.h"

namespace vjm {
class Joystick;
}

namespace vjm::automation {

class CVellJoystick : public AutomationObject<IVellJoystick, _IVellJoystickEvents>,
                      public MainThread {
  public:
    static constexpr std::uint32_t kAttachedIdleWaitMs = 10;

    CVellJoystick();
    ~CVellJoystick() override;
    // Destruction without Close does what Close does; called before the destructor
    // so that the command thread has ended before any part of the object is torn down.
    void FinalRelease();

    // Takes a hold on the device, starts the command thread and registers the
    // callbacks. E_ACCESSDENIED once closed; E_POINTER for no device; E_FAIL if
    // already attached.
    HRESULT Attach(Joystick* device);
    // The attached device object, or null (none attached, or destroyed by Close).
    Joystick* Device() const { return myDevice; }

    // Notification callbacks: S_FALSE once closed, else the result of posting.
    HRESULT OnButton(std::int32_t button, std::int32_t pressed);
    HRESULT OnMove(std::int32_t x, std::int32_t y, std::int32_t z);
    HRESULT OnStatus(std::int32_t oldStatus, std::int32_t newStatus);
    HRESULT OnError(HRESULT code, const std::string& info);

    // IVellJoystick
    HRESULT get_Id(std::int32_t* value) override;
    HRESULT put_Id(std::int32_t value) override;
    HRESULT get_Status(std::int32_t* value) override;
    HRESULT get_NbrAxes(std::int32_t* value) override;
    HRESULT get_NbrButtons(std::int32_t* value) override;
    HRESULT get_Name(std::string* value) override;
    HRESULT get_NetworkTimeout(std::int32_t* value) override;
    HRESULT put_NetworkTimeout(std::int32_t value) override;
    HRESULT get_PollInterval(std::int32_t* value) override;
    HRESULT put_PollInterval(std::int32_t value) override;
    HRESULT get_PTZControlURL(std::string* value) override;
    HRESULT put_PTZControlURL(std::string_view value) override;
    HRESULT get_Username(std::string* value) override;
    HRESULT put_Username(std::string_view value) override;
    HRESULT get_Password(std::string* value) override;
    HRESULT put_Password(std::string_view value) override;
    HRESULT get_Guid(std::string* value) override;
    HRESULT get_ProductGuid(std::string* value) override;
    HRESULT Activate() override;
    HRESULT DeActivate() override;
    HRESULT GetConfiguration(std::int32_t axis, std::int32_t* deadzone, std::int32_t* overlap,
                             std::int32_t* threshold, float* sensitivity, float* curveCoeff,
                             VARIANT_BOOL* inverted) override;
    HRESULT SetConfiguration(std::int32_t axis, std::int32_t deadzone, std::int32_t overlap,
                             std::int32_t threshold, float sensitivity, float curveCoeff,
                             VARIANT_BOOL inverted) override;
    HRESULT MapAxis(std::int32_t joystickAxis, std::int32_t cameraAxis) override;
    HRESULT SetParent(std::int64_t parentWindow, VARIANT_BOOL foregroundRequired) override;
    HRESULT Close() override;
    HRESULT RunControlPanel(std::int64_t owningWindow) override;
    HRESULT SetProxy(std::string_view proxyName, std::string_view Username,
                     std::string_view Password) override;

  protected:
    using AutomationObject::FindInterface;

    HRESULT ExecuteCommand(CommandItem* command) override;
    // Automation objects take no synchronous requests.
    HRESULT ExecuteRequest(Request*) override { return E_NOTIMPL; }

  private:
    // S_OK if the members may work on the device; else what they answer.
    HRESULT Usable() const;
    template <class T>
    HRESULT Usable(T* out) const {
        const HRESULT hr = Usable();
        return Succeeded(hr) && !out ? E_POINTER : hr;
    }
    HRESULT GetText(HRESULT (Joystick::*getter)(char*, std::size_t), std::size_t bufferSize,
                    std::string* value);
    HRESULT Fire(DISPID dispId, std::initializer_list<Variant> args);
    // Removes the callbacks and gives up the hold; clears myDevice if that destroyed it.
    void Detach();

    std::atomic<bool> myClosed{false};  // read by the callbacks on the Joystick's thread
    // Written by Attach before the command thread starts and by Close after it ended.
    Joystick* myDevice = nullptr;
    std::mutex myCloseLock;
};

}  // namespace vjm::automation
