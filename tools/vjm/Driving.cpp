/*
 * Takes one joystick through a whole drive: settings, event sink, activation, axis configuration
 * and, in Stop, the same path backwards. The constructor throws at the first refused step. Events
 * reach the session through the sink, and Stop depends on that path: it waits until the session
 * has seen the joystick leave ACTIVE before it disconnects the sink. The session is held by
 * reference and must outlive the Driving object.
 */
#include "Driving.h"

#include <string>

#include "CommandLine.h"

namespace vjm::tool {

namespace {

// `what` completes the sentence, as in "the joystick refused the poll interval".
void Check(HRESULT hr, const char* what) {
    if (Failed(hr))
        throw ToolError(std::string("the joystick refused ") + what);
}

}  // namespace

Driving::Driving(ComPtr<IVellJoystick> joystick, const DriveOptions& options, Session& session,
                 TableEventSink::Callback also)
    : myJoystick(std::move(joystick)), mySession(session) {
    myJoystick->get_Id(&myId);
    if (options.networkTimeoutMs) {
        Check(myJoystick->put_NetworkTimeout(*options.networkTimeoutMs), "the network time-out");
    }
    if (options.pollIntervalMs) {
        Check(myJoystick->put_PollInterval(*options.pollIntervalMs), "the poll interval");
    }
    Check(myJoystick->put_PTZControlURL(options.url), "the PTZ control URL");
    if (!options.user.empty()) {
        Check(myJoystick->put_Username(options.user), "the user name");
        Check(myJoystick->put_Password(options.password), "the password");
    }
    if (!options.proxy.empty()) {
        Check(myJoystick->SetProxy(options.proxy, options.proxyUser, options.proxyPassword),
              "the proxy");
    }
    for (const AxisMapping& map : options.maps) {
        Check(myJoystick->MapAxis(map.joystickAxis, map.cameraAxis), "the axis map");
    }
    // Read back after the option was applied, so that Stop can size its wait by the value in
    // force, whether it was set here or was the joystick's own.
    myJoystick->get_NetworkTimeout(&myNetworkTimeoutMs);

    ComPtr<TableEventSink> sink(new TableEventSink(_IVellJoystickEvents::kIid, "joystick",
                                                   session.Callback(std::move(also))));
    // Connected before Activate, so that events raised by the activation itself reach the session
    // and `also`.
    if (Failed(Advise(myJoystick.Get(), _IVellJoystickEvents::kIid, sink.Get(), &myCookie))) {
        throw ToolError("cannot connect to the joystick's events");
    }
    Check(myJoystick->Activate(), "the activation");

    // Each override starts from the axis's current configuration, so a second --axis for the same
    // axis builds on what the first one set.
    for (const AxisOverride& axis : options.axes) {
        std::int32_t deadzone = 0, overlap = 0, threshold = 0;
        float sensitivity = 0, curve = 0;
        VARIANT_BOOL inverted = VARIANT_FALSE;
        Check(myJoystick->GetConfiguration(axis.axis, &deadzone, &overlap, &threshold, &sensitivity,
                                           &curve, &inverted),
              "the configuration request");
        // Mind the order: AxisSettings is filled as deadzone, threshold, overlap, but
        // GetConfiguration and SetConfiguration take overlap before threshold. All three are
        // integers, so the compiler would not notice a swap.
        AxisSettings settings = axis.ApplyTo(
            {deadzone, threshold, overlap, sensitivity, curve, inverted == VARIANT_TRUE});
        Check(myJoystick->SetConfiguration(axis.axis, settings.deadzone, settings.overlap,
                                           settings.threshold, settings.sensitivity,
                                           settings.curveCoeff,
                                           settings.inverted ? VARIANT_TRUE : VARIANT_FALSE),
              "the axis configuration");
    }
}

Driving::~Driving() {
    // An exception leaving a destructor would end the program, so a failure while stopping is
    // swallowed here. Call Stop directly to see it.
    try {
        Stop();
    } catch (...) {
    }
}

void Driving::Stop() {
    if (myStopped)
        return;
    // Set before the work starts, so that the destructor does not repeat the sequence if a step
    // below throws.
    myStopped = true;
    myJoystick->DeActivate();
    // The stop request to the camera may take up to the network time-out.
    const int waitMs = (myNetworkTimeoutMs > 0 ? myNetworkTimeoutMs : 5000) + 2000;
    // The outcome is not checked: when the wait runs out, the sink is disconnected and the
    // joystick closed all the same.
    mySession.WaitForJoystick(
        myId, [](const JoystickState& s) { return !(s.status & JOYSTICK_ACTIVE); }, waitMs);
    Unadvise(myJoystick.Get(), _IVellJoystickEvents::kIid, myCookie);
    myJoystick->Close();
}

}  // namespace vjm::tool
