// The device object of one attached game controller.
//
// A Joystick owns the controller's input device, its poll thread (which reads the
// controller and posts buttons, moves and readability changes back), its PTZ speed
// sender, the three axis configurations, the camera-axis map, the speeds of the
// camera, and four listener tables (buttons, moves, status, errors). Every change of
// its state is a command executed on its own command thread (it is a MainThread):
// positions become pan/tilt/zoom speeds there and at most one hand-over to the
// sender is outstanding at a time; the newest wanted speeds follow when it completes.
// While inactive it ignores buttons and moves (the poll thread may have posted some
// before it was stopped) and hands nothing to the sender.
//
// Threads: the posting setters, Activate, DeActivate, the getters (requests that
// wait up to the request time-out), SetConfiguration/GetConfiguration/MapAxis,
// RunControlPanel (on the caller's thread, touches only the device) and the
// listener operations may be called from any thread but the joystick's own. The
// enumeration calls InitDevice and Init before others see the object, and SetStatus,
// the found flag and the hold count from its own thread. Listener callbacks run on
// the joystick's thread with the listener lock held: they must only post, never call
// back into the listener operations.
//
//   auto joystick = std::make_unique<Joystick>(std::move(device), 1000);
//   if (Succeeded(joystick->InitDevice()) && Succeeded(joystick->Init())) {
//       joystick->AddMoveListener(onMove, this);
//       joystick->SetPTZControlURL(SharedText("http://camera/ptz"));
//       joystick->Activate();
//   }
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/MainThread.h"
#include "devicelibs/InputSystem.h"
#include "joystick/AxisConfiguration.h"
#include "joystick/JoystickPollThread.h"
#include "joystick/MoveValues.h"
#include "joystick/PtzSpeedSender.h"
#include "platform/Guid.h"
#include "platform/SharedText.h"
#include "platform/WindowSystem.h"

namespace vjm {

// Status bits.
constexpr std::int32_t kJoystickConnected = 1;
constexpr std::int32_t kJoystickAcquired = 2;
constexpr std::int32_t kJoystickActive = 4;

class ButtonCommand;
class ConfigurationCommand;
class CooperativeLevelCommand;
class MapAxisCommand;

class Joystick : public MainThread {
  public:
    using ListenerContext = const void*;
    using ButtonListener =
        std::function<void(ListenerContext, std::int32_t button, std::int32_t state)>;
    using MoveListener =
        std::function<void(ListenerContext, std::int32_t x, std::int32_t y, std::int32_t z)>;
    using StatusListener =
        std::function<void(ListenerContext, std::int32_t oldStatus, std::int32_t newStatus)>;
    using ErrorListener =
        std::function<void(ListenerContext, HRESULT code, const std::string& text)>;

    static constexpr std::uint32_t kDefaultRequestTimeoutMs = 3000;
    static constexpr std::int32_t kDefaultNetworkTimeoutMs = 5000;
    static constexpr std::int32_t kDefaultPollIntervalMs = 30;

    // `sender` null: the HTTP send thread (CreatePtzSpeedSender).
    Joystick(std::unique_ptr<InputDevice> device, std::int32_t axisRange,
             std::unique_ptr<PtzSpeedSender> sender = nullptr);
    ~Joystick() override;

    // Counts the axes (those whose range could be set) and buttons, reads the name
    // and GUIDs, sets the data format. E_FAIL if the data format is refused; else the
    // result of the object enumeration, and the device is ready if it succeeded.
    HRESULT InitDevice();
    // A device that is not ready: InitDevice's steps and their result, nothing started.
    // Otherwise initialises the poll thread and starts the command thread.
    HRESULT Init() override;

    HRESULT Activate();
    HRESULT DeActivate();
    HRESULT SetNetworkTimeout(std::int32_t ms);
    HRESULT SetPollInterval(std::int32_t ms);
    HRESULT SetPTZControlURL(const SharedText& url);
    HRESULT SetUsername(const SharedText& userName);
    HRESULT SetPassword(const SharedText& password);
    // Flags kCooperativeFlagsForeground (6) or kCooperativeFlagsBackground (10).
    HRESULT SetCooperativeLevel(WindowHandle window, std::uint32_t flags);
    HRESULT SetProxy(const SharedText& proxyName, const SharedText& userName,
                     const SharedText& password);

    // E_INVALIDARG (nothing posted) for an axis above 2 or a field out of range.
    HRESULT SetConfiguration(std::uint32_t axis, const AxisConfiguration& configuration);
    // The request's result: S_OK and `configuration` filled, E_INVALIDARG for an axis
    // above 2, or the failure of the request.
    HRESULT GetConfiguration(std::uint32_t axis, AxisConfiguration& configuration);
    // Camera axis `cameraAxis` follows joystick axis `joystickAxis`. E_INVALIDARG (nothing
    // posted) if either is above 2, else S_OK.
    HRESULT MapAxis(std::uint32_t joystickAxis, std::uint32_t cameraAxis);

    // Getters; their failure values when the command thread does not answer in time.
    std::int32_t GetNetworkTimeout();  // -1
    std::int32_t GetPollInterval();    // -1
    std::int32_t GetStatus();          // E_FAIL as the value
    std::int32_t GetId();              // 0
    // Copy at most size - 1 bytes of the UTF-8 text into buffer, always terminated;
    // the request's result (E_FAIL if it could not be sent; E_INVALIDARG without a buffer).
    HRESULT GetPTZControlURL(char* buffer, std::size_t size);
    HRESULT GetUsername(char* buffer, std::size_t size);
    HRESULT GetPassword(char* buffer, std::size_t size);

    // The device's control panel, on the caller's thread; E_FAIL without a device.
    HRESULT RunControlPanel(WindowHandle owner);

    // Insert or replace the entry of `context`; S_OK.
    HRESULT AddButtonListener(ButtonListener listener, ListenerContext context);
    HRESULT AddMoveListener(MoveListener listener, ListenerContext context);
    HRESULT AddStatusListener(StatusListener listener, ListenerContext context);
    HRESULT AddErrorListener(ErrorListener listener, ListenerContext context);
    // Removes every entry of `context`.
    void RemoveListeners(ListenerContext context);

    // Positive change sets bits, negative -n clears the bits of n, 0 changes nothing.
    // S_OK and the status listeners told if the status changed, else S_FALSE.
    HRESULT SetStatus(std::int32_t change);

    // Identity, fixed by InitDevice.
    const Guid& GetInstanceGuid() const { return myInstanceGuid; }
    const Guid& GetProductGuid() const { return myProductGuid; }
    const std::string& GetName() const { return myName; }
    std::int32_t GetAxisCount() const { return myAxisCount; }
    std::int32_t GetButtonCount() const { return myButtonCount; }

    // The id field as stored (any thread); the Id property reads it on the joystick's thread.
    std::int32_t IdField() const { return myId.load(); }
    // The enumeration's bookkeeping (its own thread).
    bool FoundFlag() const { return myFoundFlag.load(); }
    void SetFoundFlag(bool found) { myFoundFlag.store(found); }
    std::atomic<std::int32_t>& HoldCount() { return myHoldCount; }

    std::uint32_t GetRequestTimeout() const { return myRequestTimeout.load(); }
    void SetRequestTimeout(std::uint32_t ms) { myRequestTimeout.store(ms); }

  protected:
    HRESULT ExecuteCommand(CommandItem* command) override;
    HRESULT ExecuteRequest(Request* request) override;
    // Sends the retry of a camera that kept failing once its pause is over.
    HRESULT OnTick(std::int64_t elapsedMs) override;

  private:
    HRESULT ExecuteSet(const SetCommand& command);
    HRESULT ExecuteActivate();
    HRESULT ExecuteDeactivate();
    HRESULT ExecuteCooperativeLevel(const CooperativeLevelCommand& command);
    HRESULT ExecuteConfiguration(const ConfigurationCommand& command);
    HRESULT ExecuteMapAxis(const MapAxisCommand& command);
    void ExecuteButton(const ButtonCommand& command);
    void ExecuteMove(const MoveValues& position);
    void ExecuteSent(const MoveValues* sent);
    void ReportFailure(std::uint32_t commandId, const std::string& text);
    HRESULT GetText(std::uint32_t property, char* buffer, std::size_t size);
    std::int32_t GetInt(std::uint32_t property, std::int32_t failureValue);
    void HandOver();

    // Identity and counts: written by InitDevice before the threads run.
    Guid myInstanceGuid;
    Guid myProductGuid;
    std::int32_t myAxisCount = 0;
    std::int32_t myButtonCount = 0;
    std::string myName;
    std::atomic<std::uint32_t> myRequestTimeout{kDefaultRequestTimeoutMs};
    std::atomic<bool> myFoundFlag{false};
    std::atomic<std::int32_t> myId{0};
    std::atomic<std::int32_t> myHoldCount{0};

    // The joystick's thread only (after construction).
    WindowHandle myParentWindow = kNoWindow;
    std::atomic<std::int32_t> myNetworkTimeout{kDefaultNetworkTimeoutMs};  // read by the destructor
    std::int32_t myPollInterval = kDefaultPollIntervalMs;
    SharedText myUrl;
    SharedText myUserName;
    SharedText myPassword;
    bool myShowLoginDialog = false;
    std::array<AxisConfiguration, kJoystickAxisCount> myConfigurations;
    std::array<std::int32_t, kJoystickAxisCount> myMaxSpeeds{100, 100, 100};
    std::array<std::uint32_t, kCameraAxisCount> myCameraAxisMap{0, 1, 2};
    MoveValues myLastReported;
    MoveValues myWanted;
    MoveValues myLastSent;
    bool myReadyToSend = false;
    // Failed sends in a row; from the second one on the retry waits a growing pause,
    // so a camera that refuses at once is not hammered in a tight loop.
    std::uint32_t myFailedSends = 0;
    bool myRetryPending = false;
    std::int64_t myRetryDueMs = 0;  // thread clock
    bool myActive = false;
    bool myDeviceReady = false;
    const std::int32_t myAxisRange;

    std::unique_ptr<InputDevice> myDevice;  // released last, after the threads stopped
    JoystickPollThread myPollThread;
    std::unique_ptr<PtzSpeedSender> mySender;

    // Guards the status and the four tables, and is held while listeners run.
    std::mutex myListenerLock;
    std::int32_t myStatus = 0;                                    // guarded by myListenerLock
    std::map<ListenerContext, ButtonListener> myButtonListeners;  // guarded by myListenerLock
    std::map<ListenerContext, MoveListener> myMoveListeners;      // guarded by myListenerLock
    std::map<ListenerContext, StatusListener> myStatusListeners;  // guarded by myListenerLock
    std::map<ListenerContext, ErrorListener> myErrorListeners;    // guarded by myListenerLock
};

}  // namespace vjm
