// vjm drive: steer a camera with a joystick, printing its events; on a terminal
// one live status line shows the stick, the status bits and the last error.
#include <atomic>
#include <string>

#include "Command.h"
#include "Console.h"
#include "Devices.h"
#include "Driving.h"
#include "Session.h"

namespace vjm::tool {
namespace {

// Builds the live line from one state snapshot, for example "stick x 120 y 0 z -5 | " followed by
// the text for the status bits.
std::string StatusLine(const JoystickState& state) {
    std::string line = "stick x " + std::to_string(state.x) + " y " + std::to_string(state.y) +
                       " z " + std::to_string(state.z) + " | " + StatusText(state.status);
    // An error code of 0 means there is nothing to report. The message text is added after the
    // code when there is one, so a bare code still shows.
    if (state.lastErrorCode != 0) {
        line += " | last error " + ErrorCodeText(state.lastErrorCode);
        if (!state.lastError.empty())
            line += ": " + state.lastError;
    }
    return line;
}

int Run(const ParsedArgs& args) {
    // DriveOptions cannot be copied, so Parse fills this object in place. Its destructor wipes the
    // passwords on each way out of Run, exceptions included.
    DriveOptions options;
    DriveOptions::Parse(args, options);

    Session session(options.json ? Session::Output::kJson : Session::Output::kText);
    Handlers handlers = CreateHandlers(true, false, false);
    // No null check is needed here: CreateHandlers throws when the joystick handler cannot be
    // created.
    ComPtr<IVellJoystick> joystick = SelectJoystick(*handlers.joysticks, options.joystick);

    // Atomic because the callback below runs on the library's threads while this thread reads the
    // values. The flag, the counter and the session are captured by reference, so they must be
    // declared before `driving` and outlive it.
    std::atomic<bool> activationFailed = false;
    // Commands the camera never took make the run fail, so that a script can tell.
    std::atomic<int> failedSends = 0;
    Driving driving(joystick, options, session, [&](const DeviceEvent& event) {
        if (event.name != "Error")
            return;
        if (event.Int("errorCode") == JOYSTICK_E_FAILED_ACTIVATE) {
            activationFailed = true;
            session.Stop();
        } else if (event.Int("errorCode") == JOYSTICK_E_FAILED_SEND) {
            ++failedSends;
        }
    });
    if (!options.json)
        Console::Instance().EnableStatus(true);
    const std::int32_t id = driving.Id();
    session.Run(options.durationMs, [&] { return StatusLine(session.Joystick(id)); });
    Console::Instance().EndStatus();
    // Stopping explicitly, before the two checks, lets errors reported during the deactivation
    // count as well; the destructor would run too late for that.
    driving.Stop();
    // A failed activation takes precedence: failed sends are then not mentioned in the error.
    if (activationFailed)
        throw ToolError("the joystick could not be activated");
    if (failedSends > 0) {
        throw ToolError(std::to_string(failedSends.load()) +
                        " command(s) could not be sent to the camera (see the Error events)");
    }
    return 0;
}

}  // namespace

const Command& DriveCommand() {
    static const Command command{
        "drive",
        "steer a camera with a joystick",
        "--url URL [--joystick INDEX|NAME|GUID] [--user U] [--password-env VAR | --password-file "
        "FILE] [--proxy HOST:PORT [--proxy-user U] [--proxy-password-env VAR]] [--network-timeout "
        "MS] [--poll-interval MS] [--axis "
        "AXIS:deadzone=N,threshold=N,overlap=N,sensitivity=F,curve=F,inverted=BOOL]... [--map "
        "JOYAXIS:CAMAXIS]... [--duration MS] [--json]",
        DriveOptions::Options(),
        0,
        Run,
    };
    return command;
}

}  // namespace vjm::tool
