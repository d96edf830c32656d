/*
 * Puts one Joystick device behind an automation interface: client calls go through Usable() to the
 * device, and device notifications come back as events. Attach() takes a hold on the device,
 * starts this object's command thread and registers four listeners. Each listener callback wraps
 * its data in a command and queues it; ExecuteCommand() later unpacks the command and fires the
 * event at the connected clients. Close() and FinalRelease() share myCloseLock and myClosed, so
 * the device is detached at most once, and after that both calls and notifications are turned
 * away.
 */
#include "automation/CVellJoystick.h"

#include "automation/AutomationCommands.h"
#include "automation/Classes.h"
#include "automation/ComObject.h"
#include "automation/ErrorText.h"
#include "automation/Text.h"
#include "joystick/Joystick.h"
#include "joystick/JoystickCommands.h"
#include "joystick/JoystickHandler.h"
#include "platform/Guid.h"

namespace vjm::automation {

namespace {
// Getter buffers: the texts come back cut to one byte less.
constexpr std::size_t kUrlBufferSize = 1024;
// One byte goes to the terminator, so a user name or password comes back with at most 511 bytes.
constexpr std::size_t kCredentialBufferSize = 512;

// Event numbers that connected clients receive from Fire(). They are part of the event interface,
// so renumbering them breaks existing clients.
constexpr DISPID kButtonDown = 1;
constexpr DISPID kButtonUp = 2;
constexpr DISPID kJoystickMove = 3;
constexpr DISPID kStatusChange = 4;
constexpr DISPID kError = 5;
}  // namespace

CVellJoystick::CVellJoystick() : MainThread(0) {}

// FinalRelease() tolerates a repeat: once myClosed is set, the device is not detached again.
CVellJoystick::~CVellJoystick() {
    FinalRelease();
}

// Stopping comes before Detach() because ExecuteCommand() reads myDevice on the command thread,
// while Detach() may clear it. After an earlier Close() only the stop is repeated.
void CVellJoystick::FinalRelease() {
    std::lock_guard<std::mutex> lock(myCloseLock);
    StopForDestruction();
    if (!myClosed.load()) {
        Detach();
        myClosed.store(true);
    }
}

// Works once per object: a closed object gives E_ACCESSDENIED, a null device E_POINTER and a
// second device E_FAIL. All three checks come before any state changes, so a refused call leaves
// the object as it was.
HRESULT CVellJoystick::Attach(Joystick* device) {
    if (myClosed.load())
        return E_ACCESSDENIED;
    if (!device)
        return E_POINTER;
    if (myDevice)
        return E_FAIL;
    myDevice = device;
    // The hold is taken before the thread and the listeners exist, since both use the device.
    // Detach() gives it back.
    HoldJoystick(*device);
    SetIdleWait(kAttachedIdleWaitMs);
    Start();
    // The key under which all four listeners are registered. Detach() passes the same pointer to
    // RemoveListeners(), and the lambdas capture this, so they must be gone before the object is.
    const void* context = this;
    device->AddButtonListener(
        [this](const void*, std::int32_t button, std::int32_t state) { OnButton(button, state); },
        context);
    device->AddMoveListener(
        [this](const void*, std::int32_t x, std::int32_t y, std::int32_t z) { OnMove(x, y, z); },
        context);
    device->AddStatusListener([this](const void*, std::int32_t oldStatus,
                                     std::int32_t newStatus) { OnStatus(oldStatus, newStatus); },
                              context);
    device->AddErrorListener(
        [this](const void*, HRESULT code, const std::string& info) { OnError(code, info); },
        context);
    return S_OK;
}

// Undoes Attach(): listeners first, then the hold. Both callers hold myCloseLock and set myClosed
// afterwards.
void CVellJoystick::Detach() {
    Joystick* device = myDevice;
    if (!device)
        return;
    device->RemoveListeners(this);
    // Read before the release, because this object has no claim on the device afterwards. A count
    // of 1 means this was the last hold and myDevice is cleared; with a count of 2 another holder
    // remains and the pointer keeps its value.
    const bool lastHolder = device->HoldCount().load() <= 1;
    ReleaseJoystick(device);
    if (lastHolder)
        myDevice = nullptr;
}

// May be called repeatedly and returns S_OK each time; later calls skip the detach. Notifications
// that arrive before myClosed is set can still be queued, but the command thread has been told to
// stop by then.
HRESULT CVellJoystick::Close() {
    std::lock_guard<std::mutex> lock(myCloseLock);
    // Commands still queued are not fired; they are discarded with the object.
    Stop();
    if (!myClosed.load()) {
        Detach();
        myClosed.store(true);
    }
    return S_OK;
}

// Runs in the device's callback and only queues, so client code does not run inside the device's
// notification. S_FALSE, which is a success code, reports a notification dropped because the
// object is closed.
HRESULT CVellJoystick::OnButton(std::int32_t button, std::int32_t pressed) {
    if (myClosed.load())
        return S_FALSE;
    return Post(new ButtonCommand(button, pressed));
}

HRESULT CVellJoystick::OnMove(std::int32_t x, std::int32_t y, std::int32_t z) {
    if (myClosed.load())
        return S_FALSE;
    // Moves still waiting are replaced by the newest one, so a slow client does not work through
    // outdated positions: if three moves arrive before the command thread gets to them, one
    // remains. Buttons, status changes and errors are not merged this way.
    Queue().RemoveById(kMoveEventCommandId);
    return Post(new MoveCommand(0, x, y, z));
}

HRESULT CVellJoystick::OnStatus(std::int32_t oldStatus, std::int32_t newStatus) {
    if (myClosed.load())
        return S_FALSE;
    return Post(new StatusCommand(oldStatus, newStatus));
}

HRESULT CVellJoystick::OnError(HRESULT code, const std::string& info) {
    if (myClosed.load())
        return S_FALSE;
    // The report supplies the text for the client and decides whether the device must stop; the
    // event still carries the original code.
    ErrorReport report = JoystickErrorReport(code, info);
    auto* command = new ErrorCommand(code, report.text);
    // The device is stopped before the client hears of the error.
    if (report.deactivate && myDevice)
        myDevice->DeActivate();
    return Post(command);
}

// Runs on the command thread. The command's id alone selects the static_cast, so each id must stay
// tied to its one command class.
HRESULT CVellJoystick::ExecuteCommand(CommandItem* command) {
    // Read when the event fires, not when it was queued, so an event queued before an id change
    // can carry the new id. Without a device the id is 0.
    const std::int32_t id = myDevice ? myDevice->IdField() : 0;
    switch (command->id) {
        case kButtonEventCommandId: {
            const auto* button = static_cast<const ButtonCommand*>(command);
            // One command class serves two events: any nonzero state fires kButtonDown, and 0
            // fires kButtonUp.
            return Fire(button->state != 0 ? kButtonDown : kButtonUp, {id, button->button});
        }
        case kMoveEventCommandId: {
            const auto* move = static_cast<const MoveCommand*>(command);
            return Fire(kJoystickMove,
                        {id, move->move.value[0], move->move.value[1], move->move.value[2]});
        }
        case kStatusEventCommandId: {
            const auto* status = static_cast<const StatusCommand*>(command);
            return Fire(kStatusChange, {id, status->oldStatus, status->newStatus});
        }
        case kErrorEventCommandId: {
            const auto* error = static_cast<const ErrorCommand*>(command);
            return Fire(kError, {id, error->errorCode, error->text.Narrow()});
        }
        default:
            return E_NOTIMPL;
    }
}

// The span refers to the caller's temporary argument list, which lives only until this call
// returns. The lambda lets the connection list see that the object was closed in the meantime.
HRESULT CVellJoystick::Fire(DISPID dispId, std::initializer_list<Variant> args) {
    return Connections().Fire(dispId, std::span<const Variant>(args.begin(), args.size()),
                              [this] { return !myClosed.load(); });
}

// The gate in front of the device calls. Closed is tested first, so a closed object answers
// E_ACCESSDENIED whether or not myDevice is still set; E_FAIL means no device was attached.
HRESULT CVellJoystick::Usable() const {
    if (myClosed.load())
        return E_ACCESSDENIED;
    return myDevice ? S_OK : E_FAIL;
}

HRESULT CVellJoystick::get_Id(std::int32_t* value) {
    if (const HRESULT hr = Usable(value); hr != S_OK)
        return hr;
    *value = myDevice->GetId();
    return S_OK;
}

HRESULT CVellJoystick::put_Id(std::int32_t value) {
    if (const HRESULT hr = Usable(); hr != S_OK)
        return hr;
    // Goes through the device's own command queue, so S_OK means the change was handed over, not
    // that it has taken effect. The other setters return the device's answer instead.
    myDevice->Post(new SetCommand(kPropertyId, value));
    return S_OK;
}

HRESULT CVellJoystick::get_Status(std::int32_t* value) {
    if (const HRESULT hr = Usable(value); hr != S_OK)
        return hr;
    *value = myDevice->GetStatus();
    return S_OK;
}

HRESULT CVellJoystick::get_NbrAxes(std::int32_t* value) {
    if (const HRESULT hr = Usable(value); hr != S_OK)
        return hr;
    *value = myDevice->GetAxisCount();
    return S_OK;
}

HRESULT CVellJoystick::get_NbrButtons(std::int32_t* value) {
    if (const HRESULT hr = Usable(value); hr != S_OK)
        return hr;
    *value = myDevice->GetButtonCount();
    return S_OK;
}

HRESULT CVellJoystick::get_Name(std::string* value) {
    if (const HRESULT hr = Usable(value); hr != S_OK)
        return hr;
    *value = myDevice->GetName();
    return S_OK;
}

HRESULT CVellJoystick::get_NetworkTimeout(std::int32_t* value) {
    if (const HRESULT hr = Usable(value); hr != S_OK)
        return hr;
    *value = myDevice->GetNetworkTimeout();
    return S_OK;
}

HRESULT CVellJoystick::put_NetworkTimeout(std::int32_t value) {
    if (const HRESULT hr = Usable(); hr != S_OK)
        return hr;
    return myDevice->SetNetworkTimeout(value);
}

HRESULT CVellJoystick::get_PollInterval(std::int32_t* value) {
    if (const HRESULT hr = Usable(value); hr != S_OK)
        return hr;
    *value = myDevice->GetPollInterval();
    return S_OK;
}

HRESULT CVellJoystick::put_PollInterval(std::int32_t value) {
    if (const HRESULT hr = Usable(); hr != S_OK)
        return hr;
    return myDevice->SetPollInterval(value);
}

// Shared by the text properties, which differ only in the device getter and the buffer size. If
// the getter fails, its code is returned and *value is not assigned here.
HRESULT CVellJoystick::GetText(HRESULT (Joystick::*getter)(char*, std::size_t),
                               std::size_t bufferSize, std::string* value) {
    if (const HRESULT hr = Usable(value); hr != S_OK)
        return hr;
    std::string buffer(bufferSize, '\0');
    const HRESULT hr = (myDevice->*getter)(buffer.data(), buffer.size());
    if (Failed(hr))
        return hr;
    // The cut may have split a UTF-8 sequence; hand out whole characters only.
    *value = std::string(DropIncompleteUtf8Tail(buffer.c_str()));
    return hr;
}

HRESULT CVellJoystick::get_PTZControlURL(std::string* value) {
    return GetText(&Joystick::GetPTZControlURL, kUrlBufferSize, value);
}

HRESULT CVellJoystick::put_PTZControlURL(std::string_view value) {
    if (const HRESULT hr = Usable(); hr != S_OK)
        return hr;
    return myDevice->SetPTZControlURL(SharedText(value));
}

HRESULT CVellJoystick::get_Username(std::string* value) {
    return GetText(&Joystick::GetUsername, kCredentialBufferSize, value);
}

HRESULT CVellJoystick::put_Username(std::string_view value) {
    if (const HRESULT hr = Usable(); hr != S_OK)
        return hr;
    return myDevice->SetUsername(SharedText(value));
}

HRESULT CVellJoystick::get_Password(std::string* value) {
    return GetText(&Joystick::GetPassword, kCredentialBufferSize, value);
}

HRESULT CVellJoystick::put_Password(std::string_view value) {
    if (const HRESULT hr = Usable(); hr != S_OK)
        return hr;
    return myDevice->SetPassword(SharedText(value));
}

HRESULT CVellJoystick::get_Guid(std::string* value) {
    if (const HRESULT hr = Usable(value); hr != S_OK)
        return hr;
    *value = GuidToString(myDevice->GetInstanceGuid());
    return S_OK;
}

HRESULT CVellJoystick::get_ProductGuid(std::string* value) {
    if (const HRESULT hr = Usable(value); hr != S_OK)
        return hr;
    *value = GuidToString(myDevice->GetProductGuid());
    return S_OK;
}

HRESULT CVellJoystick::Activate() {
    if (const HRESULT hr = Usable(); hr != S_OK)
        return hr;
    return myDevice->Activate();
}

HRESULT CVellJoystick::DeActivate() {
    if (const HRESULT hr = Usable(); hr != S_OK)
        return hr;
    return myDevice->DeActivate();
}

HRESULT CVellJoystick::GetConfiguration(std::int32_t axis, std::int32_t* deadzone,
                                        std::int32_t* overlap, std::int32_t* threshold,
                                        float* sensitivity, float* curveCoeff,
                                        VARIANT_BOOL* inverted) {
    if (const HRESULT hr = Usable(); hr != S_OK)
        return hr;
    // All six pointers are checked before the device is asked, so a missing one leaves the others
    // unwritten.
    if (!deadzone || !overlap || !threshold || !sensitivity || !curveCoeff || !inverted)
        return E_POINTER;
    AxisConfiguration record;
    // The cast wraps negative numbers: axis -1 reaches the device as 4294967295.
    // SetConfiguration() and MapAxis() convert their axes the same way.
    const HRESULT hr = myDevice->GetConfiguration(static_cast<std::uint32_t>(axis), record);
    if (Failed(hr))
        return hr;
    *deadzone = record.deadzone;
    *overlap = record.overlap;
    *threshold = record.threshold;
    *sensitivity = record.sensitivity;
    *curveCoeff = record.curveCoeff;
    *inverted = record.inverted ? VARIANT_TRUE : VARIANT_FALSE;
    return hr;
}

HRESULT CVellJoystick::SetConfiguration(std::int32_t axis, std::int32_t deadzone,
                                        std::int32_t overlap, std::int32_t threshold,
                                        float sensitivity, float curveCoeff,
                                        VARIANT_BOOL inverted) {
    if (const HRESULT hr = Usable(); hr != S_OK)
        return hr;
    AxisConfiguration record;
    record.deadzone = deadzone;
    record.threshold = threshold;
    record.overlap = overlap;
    record.sensitivity = sensitivity;
    record.curveCoeff = curveCoeff;
    record.inverted = inverted == VARIANT_TRUE;  // 1 is not true here
    return myDevice->SetConfiguration(static_cast<std::uint32_t>(axis), record);
}

HRESULT CVellJoystick::MapAxis(std::int32_t joystickAxis, std::int32_t cameraAxis) {
    if (const HRESULT hr = Usable(); hr != S_OK)
        return hr;
    return myDevice->MapAxis(static_cast<std::uint32_t>(joystickAxis),
                             static_cast<std::uint32_t>(cameraAxis));
}

HRESULT CVellJoystick::SetParent(std::int64_t parentWindow, VARIANT_BOOL foregroundRequired) {
    if (const HRESULT hr = Usable(); hr != S_OK)
        return hr;
    // Only VARIANT_TRUE, which is -1, selects foreground; a client passing 1 gets background.
    const std::uint32_t flags = foregroundRequired == VARIANT_TRUE ? kCooperativeFlagsForeground
                                                                   : kCooperativeFlagsBackground;
    return myDevice->SetCooperativeLevel(static_cast<WindowHandle>(parentWindow), flags);
}

HRESULT CVellJoystick::RunControlPanel(std::int64_t owningWindow) {
    if (const HRESULT hr = Usable(); hr != S_OK)
        return hr;
    return myDevice->RunControlPanel(static_cast<WindowHandle>(owningWindow));
}

HRESULT CVellJoystick::SetProxy(std::string_view proxyName, std::string_view Username,
                                std::string_view Password) {
    if (const HRESULT hr = Usable(); hr != S_OK)
        return hr;
    return myDevice->SetProxy(SharedText(proxyName), SharedText(Username), SharedText(Password));
}

// The new object has no device yet; until Attach() succeeds, its device members answer E_FAIL.
HRESULT CreateVellJoystick(const IID& iid, void** object) {
    return ComObject<CVellJoystick>::Create(iid, object);
}

}  // namespace vjm::automation
