// vjm monitor: attach to every device, activate it and print every event until
// Ctrl-C or the end of --duration.
#include <string>
#include <vector>

#include "Command.h"
#include "Console.h"
#include "Devices.h"
#include "DriveOptions.h"
#include "Session.h"

namespace vjm::tool {
namespace {

constexpr OptionDef kOptions[] = {{"duration"}, {"json", false}};

// One activated device with its sink connected.
struct Attached {
    // Held as the common base, so that joysticks, keypads and jog dials fit in one vector. The two
    // function pointers remember the real type for the calls that IDispatch does not offer.
    ComPtr<IDispatch> object;
    IID events;
    std::uint32_t cookie = 0;
    HRESULT (*deactivate)(IDispatch*) = nullptr;
    HRESULT (*close)(IDispatch*) = nullptr;
};

// Connects the sink first and activates afterwards, so that the events of the activation are
// printed too. The entry joins `attached` at the end, once its sink is connected.
template <class Device, class Events>
void Attach(ComPtr<Device> device, std::string_view kind, Session& session,
            std::vector<Attached>& attached) {
    ComPtr<TableEventSink> sink(new TableEventSink(Events::kIid, kind, session.Callback()));
    Attached entry;
    entry.events = Events::kIid;
    if (Failed(Advise(device.Get(), Events::kIid, sink.Get(), &entry.cookie))) {
        throw ToolError("cannot connect to the events of a " + std::string(kind));
    }
    // The result is not checked: a device that refuses activation stays in the list, is still
    // listened to and goes through the same shutdown as the others.
    device->Activate();
    // Lambdas without captures convert to plain function pointers. The downcast is valid because
    // `object` is set below from a pointer to this same Device type.
    entry.deactivate = [](IDispatch* d) { return static_cast<Device*>(d)->DeActivate(); };
    entry.close = [](IDispatch* d) { return static_cast<Device*>(d)->Close(); };
    entry.object = ComPtr<IDispatch>(device.Get());
    attached.push_back(std::move(entry));
}

int Run(const ParsedArgs& args) {
    // Parsed before any handler is created, so that a bad --duration fails without touching a
    // device.
    const auto duration = ParseDuration(args);
    const bool json = args.Has("json");
    Session session(json ? Session::Output::kJson : Session::Output::kText);
    Handlers handlers = CreateHandlers(true, true, true);

    std::vector<Attached> attached;
    // Kept for the shutdown, where the session can be asked to wait for a joystick's status;
    // keypads and jog dials are not waited for.
    std::vector<std::int32_t> joystickIds;
    // The count is taken once, before the loop. A device that cannot be fetched is passed over and
    // the rest are still monitored.
    for (std::int32_t i = 0, n = CountJoysticks(handlers.joysticks.Get()); i < n; ++i) {
        ComPtr<IVellJoystick> joystick;
        if (handlers.joysticks->GetJoystick(i, joystick.Put()) != S_OK)
            continue;
        std::int32_t id = 0;
        joystick->get_Id(&id);
        joystickIds.push_back(id);
        Attach<IVellJoystick, _IVellJoystickEvents>(joystick, "joystick", session, attached);
    }
    for (std::int32_t i = 0, n = CountKeyPads(handlers.keypads.Get()); i < n; ++i) {
        ComPtr<IVellKeyPad> keypad;
        if (handlers.keypads->GetKeyPad(i, keypad.Put()) != S_OK)
            continue;
        Attach<IVellKeyPad, _IVellKeyPadEvents>(keypad, "keypad", session, attached);
    }
    for (std::int32_t i = 0, n = CountJogDials(handlers.jogdials.Get()); i < n; ++i) {
        ComPtr<IVellJogDial> jogdial;
        if (handlers.jogdials->GetJogDial(i, jogdial.Put()) != S_OK)
            continue;
        Attach<IVellJogDial, _IVellJogDialEvents>(jogdial, "jogdial", session, attached);
    }
    if (attached.empty())
        throw ToolError("no devices found");
    if (!json) {
        // One device without a duration gives "monitoring 1 device; Ctrl-C ends"; three with a
        // duration give "monitoring 3 devices". With --json the line is left out, so that it does
        // not mix with the events.
        Console::Instance().Line("monitoring " + std::to_string(attached.size()) +
                                 (attached.size() == 1 ? " device" : " devices") +
                                 (duration ? "" : "; Ctrl-C ends"));
    }

    session.Run(duration);

    // All devices are told to stop before the first wait, so their deactivations can overlap.
    for (Attached& entry : attached) entry.deactivate(entry.object.Get());
    // Let the deactivation's status change reach the output before the sinks go.
    for (std::int32_t id : joystickIds) {
        // The limit holds for each joystick in turn: three that never leave ACTIVE delay the end
        // by about six seconds. The shutdown goes on after a wait that ran out.
        session.WaitForJoystick(
            id, [](const JoystickState& s) { return !(s.status & JOYSTICK_ACTIVE); }, 2000);
    }
    // The sink is disconnected while its device is still open, with the cookie that Advise stored;
    // the device is closed after that.
    for (Attached& entry : attached) {
        Unadvise(entry.object.Get(), entry.events, entry.cookie);
        entry.close(entry.object.Get());
    }
    return 0;
}

}  // namespace

const Command& MonitorCommand() {
    static const Command command{
        "monitor",
        "print every event of every device until Ctrl-C or the duration ends",
        "[--duration MS] [--json]",
        kOptions,
        0,
        Run,
    };
    return command;
}

}  // namespace vjm::tool
