/*
 * Runs the loop from stick positions to camera speeds as a state machine on one command thread.
 * Setters post commands and getters send requests, so the speed, retry and connection fields need
 * no lock; the status and the listener tables share myListenerLock. A move refreshes myWanted, and
 * HandOver passes it to the sender and clears myReadyToSend. The completion command leads to
 * ExecuteSent, which sets the flag again and hands over whatever is wanted by then. InitDevice has
 * to succeed before Init starts the command thread, and only an executed activation opens the path
 * to the sender.
 */
#include "joystick/Joystick.h"

#include <algorithm>
#include <cstring>

#include "diagnostics/Log.h"
#include "http/UrlForLog.h"
#include "joystick/JoystickCommands.h"
#include "joystick/SpeedComputation.h"
#include "vjm/Enums.h"

namespace vjm {
namespace {

constexpr const char* kCommandLog = "Joystick::Command";

// Error listeners get one code per kind of command, not the HRESULT that caused the failure.
// Commands without a code of their own, such as the axis mapping, end up as JOYSTICK_E_INTERNAL.
HRESULT ErrorCodeFor(std::uint32_t commandId) {
    switch (commandId) {
        case kActivateCommandId:
            return JOYSTICK_E_FAILED_ACTIVATE;
        case kDeactivateCommandId:
            return JOYSTICK_E_FAILED_DEACTIVATE;
        case kSendErrorCommandId:
            return JOYSTICK_E_FAILED_SEND;
        case kSetCommandId:
            return JOYSTICK_E_FAILED_SET_PROPERTY;
        case kConfigurationCommandId:
            return JOYSTICK_E_FAILED_SET_CONFIGURATION;
        case kCooperativeLevelCommandId:
            return JOYSTICK_E_FAILED_SET_COOPERATIVELEVEL;
        default:
            return JOYSTICK_E_INTERNAL;
    }
}

// The pause before the retry after `failures` failed sends in a row (2 or more):
// 100 ms, doubling up to 2 s.
std::int64_t RetryPauseMs(std::uint32_t failures) {
    // Failures 2, 3 and 4 give 100, 200 and 400 ms; from 7 on the shift stays at 5, and 3200 is
    // cut to 2000. The limit of 5 also keeps a long run of failures from shifting out of the
    // type's width. The caller must pass at least 2, since the unsigned subtraction would wrap
    // below that.
    const std::uint32_t doublings = std::min<std::uint32_t>(failures - 2, 5);
    return std::min<std::int64_t>(std::int64_t{100} << doublings, 2000);
}

void CopyText(const std::string& text, char* buffer, std::size_t size) {
    // The size must be at least 1, which GetText checks beforehand; with 0 the subtraction would
    // wrap. A buffer of 8 takes up to 7 bytes and the terminator.
    const std::size_t length = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

}  // namespace

// Members are initialised in the order the class declares them, so myDevice already holds the
// device when myPollThread takes the raw pointer from it. Keep myDevice declared before
// myPollThread.
Joystick::Joystick(std::unique_ptr<InputDevice> device, std::int32_t axisRange,
                   std::unique_ptr<PtzSpeedSender> sender)
    : myConfigurations(DefaultAxisConfigurations()),
      myAxisRange(axisRange),
      myDevice(std::move(device)),
      myPollThread(myDevice.get()),
      mySender(sender ? std::move(sender) : CreatePtzSpeedSender()) {
    for (std::uint32_t axis = 0; axis < kJoystickAxisCount; ++axis) {
        // The poll thread is not running: this stores the filter and fails to resume.
        myPollThread.SetAxisFilter(axis, myConfigurations[axis].deadzone, 0,
                                   myConfigurations[axis].overlap);
    }
    myPollThread.SetAxisRange(myAxisRange);
    mySender->SetNetworkTimeout(myNetworkTimeout.load());
}

Joystick::~Joystick() {
    // This has to come first: the command thread runs the overrides of this class, which must not
    // be called once the derived part is being torn down.
    StopForDestruction(static_cast<std::uint32_t>(myNetworkTimeout.load()));
    // The command thread has ended: its fields are ours now.
    if (myActive) {
        myPollThread.Stop();
        // The stop is asked for whatever was sent last, whereas ExecuteDeactivate works out
        // whether one is needed.
        mySender->Deactivate(true);
    }
    // Stop() gives up on a pass stuck in the device after its time-out; that pass
    // may still be using the device, so wait for it (and join a thread that ended by
    // itself) before the device is released.
    myPollThread.Shutdown();
    // The poll thread was given a raw pointer to this device, so the release must stay after
    // Shutdown().
    myDevice.reset();
}

HRESULT Joystick::InitDevice() {
    // The counts start from zero on each call, so repeating InitDevice after a failure does not
    // add to the earlier numbers.
    myAxisCount = 0;
    myButtonCount = 0;
    if (!myDevice)
        return E_FAIL;
    const HRESULT enumerated = myDevice->EnumObjects(
        [this](const InputDeviceObject& object) {
            if (object.typeGuid == kGuidButton)
                myButtonCount++;
            // The symmetric range set here is the same myAxisRange that the poll filter and the
            // speed curve work with. An axis that refuses it is left out of the count.
            if ((object.type & kObjectAxis) != 0 &&
                Succeeded(myDevice->SetAxisRange(object.type, -myAxisRange, myAxisRange))) {
                myAxisCount++;
            }
            return true;
        },
        kObjectsAll);
    InputDeviceInstance info;
    // Missing device information is tolerated: the name and GUIDs keep their previous values and
    // the result does not change.
    if (Succeeded(myDevice->GetDeviceInfo(info))) {
        myName = info.instanceName;
        myInstanceGuid = info.instanceGuid;
        myProductGuid = info.productGuid;
    }
    if (Failed(myDevice->SetDataFormat(InputDataFormat::kJoystickState)))
        return E_FAIL;
    // Set only once the data format has been accepted as well. Init checks this flag to choose
    // between preparing the device and starting.
    if (Succeeded(enumerated))
        myDeviceReady = true;
    return enumerated;
}

HRESULT Joystick::Init() {
    // Even if the device becomes ready here, the threads are not started; that takes another call
    // of Init.
    if (!myDeviceReady)
        return InitDevice();
    // The counts go to the poll thread before the command thread starts, because an activation
    // executed there may start polling.
    myPollThread.SetCountsAndInit(myAxisCount, myButtonCount);
    MainThread::Init();
    return Start();
}

HRESULT Joystick::Activate() {
    if (GetState() == kStateStarting)
        Start();
    return Post(NewPlainCommand(kActivateCommandId));
}

HRESULT Joystick::DeActivate() {
    return Post(NewPlainCommand(kDeactivateCommandId));
}

// Like the other posting setters, this returns only the result of Post. A failure while the
// command executes reaches the error listeners through ReportFailure instead.
HRESULT Joystick::SetNetworkTimeout(std::int32_t ms) {
    return Post(new SetCommand(kPropertyNetworkTimeout, ms));
}

HRESULT Joystick::SetPollInterval(std::int32_t ms) {
    return Post(new SetCommand(kPropertyPollInterval, ms));
}

HRESULT Joystick::SetPTZControlURL(const SharedText& url) {
    return Post(new SetCommand(kPropertyPtzControlUrl, url));
}

HRESULT Joystick::SetUsername(const SharedText& userName) {
    return Post(new SetCommand(kPropertyUsername, userName));
}

HRESULT Joystick::SetPassword(const SharedText& password) {
    return Post(new SetCommand(kPropertyPassword, password));
}

HRESULT Joystick::SetCooperativeLevel(WindowHandle window, std::uint32_t flags) {
    return Post(new CooperativeLevelCommand(window, flags));
}

HRESULT Joystick::SetProxy(const SharedText& proxyName, const SharedText& userName,
                           const SharedText& password) {
    return Post(new SetJoystickProxyCommand(proxyName, userName, password));
}

HRESULT Joystick::SetConfiguration(std::uint32_t axis, const AxisConfiguration& configuration) {
    // Checked on the caller's thread, so a bad field is returned directly and the current
    // configuration stays in force.
    if (Failed(ValidateAxisConfiguration(axis, configuration)))
        return E_INVALIDARG;
    return Post(new ConfigurationCommand(axis, configuration));
}

HRESULT Joystick::GetConfiguration(std::uint32_t axis, AxisConfiguration& configuration) {
    // The request carries a pointer to the caller's structure, and ExecuteRequest fills that
    // structure on the joystick's thread.
    ConfigurationRequest request(axis, &configuration);
    // The request lives on this stack frame, so it must not be deleted after use.
    request.deleteAfterUse = false;
    SendRequest(&request, GetRequestTimeout(), false);
    return request.result;
}

HRESULT Joystick::MapAxis(std::uint32_t joystickAxis, std::uint32_t cameraAxis) {
    if (joystickAxis > 2 || cameraAxis > 2)
        return E_INVALIDARG;
    // The result of Post is not passed on: S_OK tells the caller only that both axis numbers are
    // in range.
    Post(new MapAxisCommand(joystickAxis, cameraAxis));
    return S_OK;
}

std::int32_t Joystick::GetInt(std::uint32_t property, std::int32_t failureValue) {
    GetRequest request(property);
    if (Failed(SendRequest(&request, GetRequestTimeout(), false)))
        return failureValue;
    return request.intValue;
}

std::int32_t Joystick::GetNetworkTimeout() {
    return GetInt(kPropertyNetworkTimeout, -1);
}
std::int32_t Joystick::GetPollInterval() {
    return GetInt(kPropertyPollInterval, -1);
}
std::int32_t Joystick::GetStatus() {
    return GetInt(kPropertyStatus, E_FAIL);
}
std::int32_t Joystick::GetId() {
    // A request that fails and a stored id of 0 give the same value here; IdField reads the id
    // without a request.
    return GetInt(kPropertyId, 0);
}

HRESULT Joystick::GetText(std::uint32_t property, char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0)
        return E_INVALIDARG;
    // Ending the text before the request is sent leaves the caller an empty string, not old buffer
    // contents, if the request fails.
    buffer[0] = '\0';
    GetRequest request(property);
    if (Failed(SendRequest(&request, GetRequestTimeout(), false)))
        return E_FAIL;
    CopyText(request.stringValue.Narrow(), buffer, size);
    return request.result;
}

HRESULT Joystick::GetPTZControlURL(char* buffer, std::size_t size) {
    return GetText(kPropertyPtzControlUrl, buffer, size);
}
HRESULT Joystick::GetUsername(char* buffer, std::size_t size) {
    return GetText(kPropertyUsername, buffer, size);
}
HRESULT Joystick::GetPassword(char* buffer, std::size_t size) {
    return GetText(kPropertyPassword, buffer, size);
}

HRESULT Joystick::RunControlPanel(WindowHandle owner) {
    if (!myDevice)
        return E_FAIL;
    return myDevice->RunControlPanel(owner, 0);
}

HRESULT Joystick::AddButtonListener(ButtonListener listener, ListenerContext context) {
    std::lock_guard<std::mutex> lock(myListenerLock);
    // Each table has its own entry per context, so one object can use the same context for
    // buttons, moves, status and errors.
    myButtonListeners[context] = std::move(listener);
    return S_OK;
}

HRESULT Joystick::AddMoveListener(MoveListener listener, ListenerContext context) {
    std::lock_guard<std::mutex> lock(myListenerLock);
    myMoveListeners[context] = std::move(listener);
    return S_OK;
}

HRESULT Joystick::AddStatusListener(StatusListener listener, ListenerContext context) {
    std::lock_guard<std::mutex> lock(myListenerLock);
    myStatusListeners[context] = std::move(listener);
    return S_OK;
}

HRESULT Joystick::AddErrorListener(ErrorListener listener, ListenerContext context) {
    std::lock_guard<std::mutex> lock(myListenerLock);
    myErrorListeners[context] = std::move(listener);
    return S_OK;
}

void Joystick::RemoveListeners(ListenerContext context) {
    // Callbacks run with this lock held, so the call waits for one in progress. Once it returns,
    // no listener of this context is running or will be called again, unless it is added anew.
    std::lock_guard<std::mutex> lock(myListenerLock);
    myButtonListeners.erase(context);
    myMoveListeners.erase(context);
    myStatusListeners.erase(context);
    myErrorListeners.erase(context);
}

HRESULT Joystick::SetStatus(std::int32_t change) {
    // The mutex is not recursive: whoever calls SetStatus must not hold it already.
    std::lock_guard<std::mutex> lock(myListenerLock);
    const std::int32_t old = myStatus;
    std::int32_t now = old;
    if (change > 0) {
        now = old | change;
    } else if (change < 0) {
        // For example, with status 7 and change -2 the mask is -3, which is ~2, and the status
        // becomes 5.
        now = old & (change - 1);  // change - 1 is ~(-change): clears the bits of -change
    }
    myStatus = now;
    // Every move and button sets the same bits again; this return keeps the status listeners from
    // being called when nothing has changed.
    if (now == old)
        return S_FALSE;
    for (const auto& [context, listener] : myStatusListeners) listener(context, old, now);
    return S_OK;
}

// Picks the handler by command id. The static casts rely on each id belonging to one command
// class, so a new command needs an id of its own and a case here.
HRESULT Joystick::ExecuteCommand(CommandItem* command) {
    HRESULT result = E_FAIL;
    std::string errorText;
    switch (command->id) {
        case kSetCommandId:
            result = ExecuteSet(*static_cast<SetCommand*>(command));
            break;
        case kConfigurationCommandId:
            result = ExecuteConfiguration(*static_cast<ConfigurationCommand*>(command));
            break;
        case kMapAxisCommandId:
            result = ExecuteMapAxis(*static_cast<MapAxisCommand*>(command));
            break;
        case kActivateCommandId:
            result = ExecuteActivate();
            break;
        case kDeactivateCommandId:
            result = ExecuteDeactivate();
            break;
        case kCooperativeLevelCommandId:
            result = ExecuteCooperativeLevel(*static_cast<CooperativeLevelCommand*>(command));
            break;
        // Buttons and moves the poll thread posted before it was stopped may run after
        // the deactivation; they must not bring JOYSTICK_ACTIVE back.
        case kButtonCommandId:
            if (myActive)
                ExecuteButton(*static_cast<ButtonCommand*>(command));
            result = S_OK;
            break;
        case kMoveCommandId:
            if (myActive) {
                // A position that arrives shows that the device is connected and acquired, so a
                // single move restores those bits after a loss.
                SetStatus(kJoystickConnected | kJoystickAcquired | kJoystickActive);
                ExecuteMove(static_cast<MoveCommand*>(command)->move);
            }
            result = S_OK;
            break;
        case kAcquiredCommandId:
            VJM_LOG_TRACE(kCommandLog, "Acquired joystick");
            // The active bit is left alone here: acquiring the device does not mean that an
            // activation has completed.
            SetStatus(kJoystickConnected | kJoystickAcquired);
            result = S_OK;
            break;
        case kLostCommandId:
            VJM_LOG_TRACE(kCommandLog, "Failed to acquire joystick");
            SetStatus(-kJoystickAcquired);
            result = S_OK;
            break;
        case kNotConnectedCommandId:
            VJM_LOG_TRACE(kCommandLog, "Device is not connected");
            SetStatus(-kJoystickConnected);
            result = S_OK;
            break;
        case kMoveSentCommandId: {
            const auto* sent = static_cast<MoveSentCommand*>(command);
            // The change mask stays 0 because ExecuteSent reads only the speeds.
            const MoveValues speeds{0, {sent->pan, sent->tilt, sent->zoom}};
            // A success ends the run of failures, so the next failure counts as the first again
            // and is retried at once.
            myFailedSends = 0;
            myRetryPending = false;
            ExecuteSent(&speeds);
            result = S_OK;
            break;
        }
        case kSendErrorCommandId:
            // While inactive, ExecuteSent only sets myReadyToSend, because HandOver returns before
            // it sends anything.
            if (++myFailedSends == 1 || !myActive) {
                ExecuteSent(nullptr);  // the first failure is retried at once
            } else {
                // The second failure in a row waits 100 ms, the third 200 ms. myReadyToSend stays
                // false meanwhile, so moves still refresh myWanted but send nothing, and the retry
                // then carries the newest speeds.
                myRetryDueMs = GetTime() + RetryPauseMs(myFailedSends);
                myRetryPending = true;
            }
            errorText = static_cast<SendErrorCommand*>(command)->text.Narrow();
            result = E_FAIL;  // always reported
            break;
        case kSetJoystickProxyCommandId: {
            VJM_LOG_TRACE(kCommandLog, "Setting proxy settings");
            const auto* proxy = static_cast<SetJoystickProxyCommand*>(command);
            // The proxy settings go straight to the sender; unlike the URL and the login, no copy
            // is kept here, and there is no getter for them.
            mySender->SetProxy(proxy->proxyName, proxy->userName, proxy->password);
            result = S_OK;
            break;
        }
        default:
            result = E_FAIL;
            break;
    }
    if (Failed(result)) {
        ReportFailure(command->id, errorText);
        // The failure has already been told to the error listeners. The value 1 is not negative,
        // so by the HRESULT convention it does not count as a failure.
        return 1;
    }
    return result;
}

HRESULT Joystick::ExecuteSet(const SetCommand& command) {
    switch (command.propertyId) {
        case kPropertyNetworkTimeout:
            VJM_LOG_TRACE(kCommandLog, "Setting network timeout to %d", command.intValue);
            myNetworkTimeout.store(command.intValue);
            mySender->SetNetworkTimeout(command.intValue);
            return S_OK;
        case kPropertyPollInterval: {
            VJM_LOG_TRACE(kCommandLog, "Setting poll interval to %d", command.intValue);
            // A refused interval (below 1) is not kept: the next activation starts the
            // poll thread with the stored one.
            const HRESULT result = myPollThread.SetInterval(command.intValue);
            if (Succeeded(result))
                myPollInterval = command.intValue;
            return result;
        }
        case kPropertyPtzControlUrl:
            VJM_LOG_TRACE(kCommandLog, "Setting PTZ control URL to '%s'",
                          UrlForLog(command.stringValue.Narrow()).c_str());
            myUrl = command.stringValue;
            mySender->SetUrl(myUrl);
            return S_OK;
        case kPropertyUsername:
            VJM_LOG_TRACE(kCommandLog, "Setting user name to '%s'",
                          command.stringValue.Narrow().c_str());
            myUserName = command.stringValue;
            mySender->SetUserName(myUserName);
            return S_OK;
        case kPropertyPassword:
            // The trace leaves the value out, so the password does not get into the log.
            VJM_LOG_TRACE(kCommandLog, "Setting password");
            myPassword = command.stringValue;
            mySender->SetPassword(myPassword);
            return S_OK;
        case kPropertyId:
            VJM_LOG_TRACE(kCommandLog, "Setting id to %d", command.intValue);
            // Atomic because IdField reads it from other threads without a request.
            myId.store(command.intValue);
            return S_OK;
        case kPropertyShowLoginDialog:
            VJM_LOG_TRACE(kCommandLog, "Setting show login dialog to %d",
                          command.boolValue ? 1 : 0);
            myShowLoginDialog = command.boolValue;
            mySender->SetShowLoginDialog(myShowLoginDialog);
            return S_OK;
        default:
            return E_FAIL;  // the status and unknown properties cannot be set
    }
}

HRESULT Joystick::ExecuteActivate() {
    VJM_LOG_TRACE(kCommandLog, "Activate");
    // Repeating an activation is not an error: S_FALSE raises no report and leaves the running
    // session untouched.
    if (myActive)
        return S_FALSE;
    JoystickAcquisitionLock();  // exists from the first activation on
    if (GetState() != kStateRunning)
        return E_FAIL;
    // A paused poll thread is resumed, and in any other state it is started with the stored
    // interval. That is why ExecuteSet keeps only intervals the poll thread has accepted.
    HRESULT result =
        myPollThread.GetState() == WorkerThread::kStatePaused
            ? myPollThread.Resume()
            : myPollThread.Start(static_cast<std::uint32_t>(myPollInterval), this, nullptr, 0);
    if (Failed(result))
        return result;
    result = mySender->Activate(this);
    if (Failed(result))
        return result;
    // No request of this session is outstanding yet, so the first move may be handed over
    // immediately.
    myReadyToSend = true;
    // From here on ExecuteCommand acts on button and move commands; those executed earlier were
    // dropped.
    myActive = true;
    SetStatus(kJoystickActive);
    return S_OK;
}

HRESULT Joystick::ExecuteDeactivate() {
    VJM_LOG_TRACE(kCommandLog, "DeActivate");
    if (!myActive)
        return S_FALSE;
    if (GetState() != kStateRunning)
        return E_FAIL;
    // A hand-over still outstanding may already have reached the camera.
    const bool stop =
        !myReadyToSend || std::any_of(myLastSent.value.begin(), myLastSent.value.end(),
                                      [](std::int32_t speed) { return speed != 0; });
    // The poll thread first, so that nothing new is posted while the sender stops.
    myPollThread.Stop();
    // With last sent speeds of (0, 30, 0), or with a request still outstanding, stop is true. With
    // (0, 0, 0) and nothing outstanding it is false.
    mySender->Deactivate(stop);
    // Clearing the failure count and the pending retry keeps a pause begun in this session from
    // firing after the next activation.
    myFailedSends = 0;
    myRetryPending = false;
    if (stop) {
        // The camera was told to stop panning and tilting: a stick still held
        // after the next activation must drive it again.
        myLastSent.value[0] = 0;
        // Without this, a stick still held at a tilt speed of 40 would match the last sent 40
        // after reactivation, and HandOver would send nothing.
        myLastSent.value[1] = 0;
    }
    SetStatus(-kJoystickActive);
    myActive = false;
    return S_OK;
}

HRESULT Joystick::ExecuteCooperativeLevel(const CooperativeLevelCommand& command) {
    VJM_LOG_TRACE(kCommandLog, "Setting cooperative level");
    const auto windows = CurrentWindowSystem();
    // A handle that does not name a window is replaced by the desktop window, so the device is
    // still given a window to work with.
    myParentWindow = windows->IsWindow(command.window) ? command.window : windows->DesktopWindow();
    return myPollThread.SetCooperativeLevel(myParentWindow, command.flags);
}

HRESULT Joystick::ExecuteConfiguration(const ConfigurationCommand& command) {
    VJM_LOG_TRACE(kCommandLog, "Setting configuration of axis %d", static_cast<int>(command.axis));
    // The command reaches the configuration through a pointer, so both the index and the pointer
    // are checked before use.
    if (command.axis > 2 || !command.configuration)
        return E_INVALIDARG;
    const AxisConfiguration& configuration = *command.configuration;
    myConfigurations[command.axis] = configuration;
    // The dead zone and the overlap go to the poll thread, which filters positions, while the
    // remaining fields are read at the next move. The noise step is fixed at 0, which makes that
    // stage of the filter change nothing.
    return myPollThread.SetAxisFilter(command.axis, configuration.deadzone, 0,
                                      configuration.overlap);
}

HRESULT Joystick::ExecuteMapAxis(const MapAxisCommand& command) {
    VJM_LOG_TRACE(kCommandLog, "Mapping axis");
    if (command.joystickAxis >= kJoystickAxisCount || command.cameraAxis >= kCameraAxisCount) {
        return E_INVALIDARG;
    }
    // The map is indexed by camera axis, so a camera axis follows one joystick axis, but one
    // joystick axis may drive several. After MapAxis(2, 0), Z drives pan and, in the default map,
    // zoom as well.
    myCameraAxisMap[command.cameraAxis] = command.joystickAxis;
    return S_OK;
}

void Joystick::ExecuteButton(const ButtonCommand& command) {
    VJM_LOG_TRACE(kCommandLog, "Button %d state %s", command.button,
                  command.state == 1 ? "down" : "up");
    // Comes before the lock is taken, because SetStatus locks the same mutex.
    SetStatus(kJoystickConnected | kJoystickAcquired | kJoystickActive);
    std::lock_guard<std::mutex> lock(myListenerLock);
    for (const auto& [context, listener] : myButtonListeners) {
        listener(context, command.button, command.state);
    }
}

void Joystick::ExecuteMove(const MoveValues& position) {
    // Compares with the position last told to the listeners. An unchanged position skips them, but
    // the speeds below are still computed, since the configuration, the axis map or the URL may
    // have changed in between.
    const std::uint32_t mask = ChangeMask(position.value, myLastReported.value);
    if (mask != 0) {
        std::lock_guard<std::mutex> lock(myListenerLock);
        for (const auto& [context, listener] : myMoveListeners) {
            listener(context, position.value[0], position.value[1], position.value[2]);
        }
        myLastReported = MoveValues{mask, position.value};
    }
    // Without a URL the joystick only reports positions.
    if (myUrl.IsEmpty())
        return;
    SpeedInputs inputs{myConfigurations, myMaxSpeeds, myCameraAxisMap, myAxisRange};
    // A newer result overwrites the older one, so moves do not queue up behind a slow camera. The
    // last sent speeds go in as the reference for the threshold.
    myWanted.value = WantedSpeeds(inputs, position.value, myLastSent.value);
    if (!myReadyToSend)
        return;  // the outstanding request's completion sends them
    HandOver();
}

// Ends the outstanding request. A null argument means that nothing was confirmed: the last sent
// speeds stay as they were, so HandOver still sees the difference and sends again.
void Joystick::ExecuteSent(const MoveValues* sent) {
    if (sent != nullptr) {
        // Takes the speeds the sender reports, not myWanted, which later moves may have
        // overwritten. If 30 was sent and 50 is wanted by now, HandOver finds the difference and
        // sends 50.
        myLastSent.value = sent->value;
        VJM_LOG_TRACE("Joystick::Sent", "PTZ command to server (%d,%d,%d)", sent->value[0],
                      sent->value[1], sent->value[2]);
    }
    myReadyToSend = true;
    HandOver();
}

// Hands the wanted speeds to the sender if they differ from the last sent ones;
// from then on one request is outstanding until its completion command arrives.
HRESULT Joystick::OnTick(std::int64_t) {
    if (myRetryPending && GetTime() >= myRetryDueMs) {
        // Cleared before the retry goes out, so one pause gives one retry; a further failure sets
        // it again.
        myRetryPending = false;
        ExecuteSent(nullptr);
    }
    return S_OK;
}

void Joystick::HandOver() {
    // The sender is stopped while the joystick is inactive: a completion or a move
    // taken in after the deactivation must not leave speeds waiting in it, which
    // would go out stale at the next activation, next to a new hand-over.
    if (!myActive)
        return;
    myWanted.changeMask = ChangeMask(myWanted.value, myLastSent.value);
    // myReadyToSend stays true on this path, so the next move that changes a speed is handed over
    // without waiting for a completion.
    if (myWanted.changeMask == 0)
        return;
    mySender->Send(myWanted);
    // The completion arrives as a command on this same thread, so it cannot be executed before the
    // flag is cleared.
    myReadyToSend = false;
}

// The text is filled in only for send errors; for other commands the listeners get an empty string
// and have just the code to go by.
void Joystick::ReportFailure(std::uint32_t commandId, const std::string& text) {
    const HRESULT code = ErrorCodeFor(commandId);
    std::lock_guard<std::mutex> lock(myListenerLock);
    for (const auto& [context, listener] : myErrorListeners) listener(context, code, text);
}

HRESULT Joystick::ExecuteRequest(Request* request) {
    if (request->requestId == kConfigurationRequestId) {
        auto* configuration = static_cast<ConfigurationRequest*>(request);
        AxisConfiguration* record = configuration->ConfigurationAs<AxisConfiguration>();
        // GetConfiguration sends the axis unchecked, so this test is what keeps the index inside
        // the array.
        if (configuration->axis < kJoystickAxisCount && record != nullptr) {
            *record = myConfigurations[configuration->axis];
            request->result = S_OK;
        } else {
            request->result = E_INVALIDARG;
        }
        // The request was handled even when the axis was refused; the caller learns of the refusal
        // from request->result.
        return S_OK;
    }
    if (request->requestId != kGetRequestId) {
        request->result = E_NOTIMPL;
        return E_NOTIMPL;
    }
    auto* get = static_cast<GetRequest*>(request);
    get->result = S_OK;
    switch (get->propertyId) {
        case kPropertyStatus: {
            // The status belongs to the listener lock, unlike the other properties here, which are
            // atomics or fields of this thread.
            std::lock_guard<std::mutex> lock(myListenerLock);
            get->intValue = myStatus;
            break;
        }
        case kPropertyNetworkTimeout:
            get->intValue = myNetworkTimeout.load();
            break;
        case kPropertyPollInterval:
            get->intValue = myPollInterval;
            break;
        case kPropertyId:
            get->intValue = myId.load();
            break;
        case kPropertyPtzControlUrl:
            get->stringValue = myUrl;
            break;
        case kPropertyUsername:
            get->stringValue = myUserName;
            break;
        case kPropertyPassword:
            get->stringValue = myPassword;
            break;
        default:
            // The show-login-dialog property ends up here: ExecuteSet accepts it, but it cannot be
            // read back.
            get->result = E_NOTIMPL;
            break;
    }
    return S_OK;
}

}  // namespace vjm
