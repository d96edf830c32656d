/*
 * Carries speeds from the joystick's thread to the camera with at most one HTTP request per
 * wake-up. Send stores the move and sets an event; DoWork wakes on it, has ApplySettings push
 * changed settings into the client, builds the request text, sends it and posts the outcome to the
 * owner. The setters store into a locked copy, so a change reaches the client at the next request.
 * Deactivate aborts and stops the worker before it may use the client itself.
 */
#include "joystick/SendThread.h"

#include <exception>

#include "core/MainThread.h"
#include "diagnostics/Log.h"
#include "joystick/JoystickCommands.h"

namespace vjm {

SendThread::SendThread()
    // Certificate dates and host names are checked, so that credentials are only
    // ever handed to the camera the URL names.
    : myHttpClient(false, false, false, true) {
    SetStopTimeout(kInitialStopTimeoutMs);
}

// The request is aborted first, so that stopping need not wait for it to finish. Both steps belong
// here because the worker uses members of this class, which are gone by the time the base
// destructor runs.
SendThread::~SendThread() {
    myHttpClient.Close(true);
    StopForDestruction();
}

HRESULT SendThread::Activate(MainThread* owner) {
    // Resuming leaves the wake event alone, so a hand-over made during the pause is still
    // delivered.
    if (GetState() == kStatePaused)
        return Resume();
    // A hand-over that arrived while stopped is stale: the joystick hands over
    // afresh once it is active.
    myWakeEvent.Reset();
    return Start(0, owner, nullptr, kCommandPriority);
}

void SendThread::Send(const MoveValues& speeds) {
    // Store before Set(): the event's mutex then makes the new values visible to the worker it
    // wakes. The move has no lock of its own and relies on the worker being idle here.
    myPendingMove = speeds;
    myWakeEvent.Set();
}

void SendThread::Deactivate(bool stopCamera) {
    // A request aborted here is not a failed send: the pass that carried it sees
    // the new generation and reports nothing.
    myGeneration.fetch_add(1);
    myHttpClient.Close(true);
    // Read before Stop(), which ends the run this asks about. A non-zero result from Stop() counts
    // as abandoned only if a worker was running.
    const std::uint32_t state = GetState();
    const bool wasRunning = state == kStateRunning || state == kStatePaused;
    const bool abandoned = Stop() != 0 && wasRunning;
    // An abandoned pass may still be inside the HTTP client, which serves one
    // thread at a time: no stop request then.
    if (!stopCamera || abandoned)
        return;
    // Pan and tilt only: the stop request ends in continuouspantiltmove=0,0.
    myPendingMove = MoveValues{kMaskFirst | kMaskSecond, {0, 0, 0}};
    const SharedText url = ApplySettings();
    const std::string requestText = BuildRequestText(url, myPendingMove);
    if (requestText.empty())
        return;
    std::string errorText;
    // Result and error text are dropped: the stop request posts no outcome to the owner.
    SendRequest(requestText, &errorText);
}

void SendThread::SetNetworkTimeout(std::int32_t ms) {
    // The HTTP client refuses 0 and below; the stop time-out follows only what it takes.
    if (ms <= 0)
        return;
    // Stopping waits a little longer than the connection time-out, e.g. 5100 ms for 5000. The cast
    // comes first, so even the largest ms cannot overflow.
    SetStopTimeout(static_cast<std::uint32_t>(ms) + 100);
    std::lock_guard<std::mutex> hold(mySettingsLock);
    mySettings.connectionTimeoutMs = ms;
    mySettings.changed = true;
}

void SendThread::SetUrl(const SharedText& url) {
    std::lock_guard<std::mutex> hold(mySettingsLock);
    // No changed flag is needed: ApplySettings returns the current URL on every call.
    mySettings.url = url;
}

void SendThread::SetUserName(const SharedText& userName) {
    std::lock_guard<std::mutex> hold(mySettingsLock);
    mySettings.userName = userName;
    mySettings.changed = true;
}

void SendThread::SetPassword(const SharedText& password) {
    std::lock_guard<std::mutex> hold(mySettingsLock);
    mySettings.password = password;
    mySettings.changed = true;
}

void SendThread::SetShowLoginDialog(bool show) {
    std::lock_guard<std::mutex> hold(mySettingsLock);
    mySettings.showLoginDialog = show;
    mySettings.changed = true;
}

void SendThread::SetProxy(const SharedText& proxyName, const SharedText& userName,
                          const SharedText& password) {
    std::lock_guard<std::mutex> hold(mySettingsLock);
    mySettings.proxyName = proxyName;
    mySettings.proxyUser = userName;
    mySettings.proxyPassword = password;
    mySettings.proxySet = true;
    mySettings.changed = true;
}

SharedText SendThread::ApplySettings() {
    Settings settings;
    {
        std::lock_guard<std::mutex> hold(mySettingsLock);
        if (!mySettings.changed)
            return mySettings.url;
        // Cleared under the same lock as the copy, so a setter that runs later raises it again for
        // the next request. The client calls below work on the copy without holding the lock.
        mySettings.changed = false;
        settings = mySettings;
    }
    if (settings.connectionTimeoutMs != 0) {
        myHttpClient.SetConnectionTimeout(settings.connectionTimeoutMs);
    }
    myHttpClient.SetStreamUserName(settings.userName.Narrow());
    myHttpClient.SetStreamPassword(settings.password.Narrow());
    if (settings.proxySet) {
        myHttpClient.SetProxy(settings.proxyName.Narrow(), settings.proxyUser.Narrow(),
                              settings.proxyPassword.Narrow());
    }
    myHttpClient.SetProperty("show_login_dialog", Variant::FromBool(settings.showLoginDialog));
    return settings.url;
}

std::string SendThread::BuildRequestText(const SharedText& url, const MoveValues& move) {
    if (url.IsEmpty() || url.Length() > kMaxUrlLength)
        return {};
    std::string text = url.Narrow();
    const std::size_t query = text.find('?');
    if (query == std::string::npos) {
        text += '?';
    } else if (text.back() != '&' && text.back() != '?') {
        text += '&';
    }
    const std::size_t before = text.size();
    char part[64];
    // Either bit sends both values, so pan and tilt must both be valid even if one changed. With
    // all bits set, 10, -5, 3 and a URL ending in "/ptz" give
    // "/ptz?continuouspantiltmove=10,-5&continuouszoommove=3".
    if (move.changeMask & (kMaskFirst | kMaskSecond)) {
        std::snprintf(part, sizeof part, "continuouspantiltmove=%d,%d", move.value[0],
                      move.value[1]);
        text += part;
    }
    if (move.changeMask & kMaskThird) {
        if (text.size() != before)
            text += '&';
        std::snprintf(part, sizeof part, "continuouszoommove=%d", move.value[2]);
        text += part;
    }
    if (text.size() == before)
        return {};
    return text;
}

HRESULT SendThread::SendRequest(const std::string& requestText, std::string* errorText) {
    try {
        std::uint32_t status = 0;
        return myHttpClient.OpenURL(requestText, &status, errorText, nullptr, false, nullptr);
    } catch (const std::exception& error) {
        // The exception's text goes to the log only; callers see an ordinary E_FAIL.
        VJM_LOG_ERROR("", "Error %d while opening URL: %s", E_FAIL, error.what());
        return E_FAIL;
    }
}

HRESULT SendThread::DoWork() {
    if (Event::WaitAny(myWakeEvent, StopSignal(), kInfinite) != 0)
        return 1;
    const std::uint32_t generation = myGeneration.load();
    const SharedText url = ApplySettings();
    const std::string requestText = BuildRequestText(url, myPendingMove);
    if (requestText.empty())
        return 1;
    std::string errorText;
    const HRESULT result = SendRequest(requestText, &errorText);
    MainThread* owner = GetOwner();
    if (owner && generation == myGeneration.load()) {
        if (Failed(result)) {
            owner->Post(new SendErrorCommand(SharedText(errorText)));
        } else {
            owner->Post(new MoveSentCommand(myPendingMove.value[0], myPendingMove.value[1],
                                            myPendingMove.value[2]));
        }
    }
    // A failing code becomes 1, so a failed send never makes this pass return a negative value.
    return result >= 0 ? result : 1;
}

std::unique_ptr<PtzSpeedSender> CreatePtzSpeedSender() {
    return std::make_unique<SendThread>();
}

}  // namespace vjm
