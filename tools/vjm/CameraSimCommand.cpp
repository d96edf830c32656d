// vjm camera-sim: a simulated PTZ camera on loopback that prints every request
// with its arrival time and the camera's state.
#include <cstdio>
#include <string>

#include "Command.h"
#include "Console.h"
#include "DriveOptions.h"
#include "Secret.h"
#include "Session.h"

#ifdef VJM_TOOL_HAS_CAMERA_SIM
#include "camera/CameraSimulator.h"
#endif

namespace vjm::tool {
namespace {

// "password" has to be listed although the usage text omits it: Parse() would otherwise reject it
// as unknown before Run() could hand it to RefusePasswordOnCommandLine().
constexpr OptionDef kOptions[] = {
    {"listen"},   {"auth"},       {"user"},     {"password-env"}, {"password"},
    {"delay-ms"}, {"fail-every"}, {"duration"}, {"json", false},
};

// The simulator answers with a password check over plain HTTP: keep it off the network.
bool IsLoopback(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

#ifdef VJM_TOOL_HAS_CAMERA_SIM

// A dash keeps a request without a speed for this axis apart from one that asks for speed 0.
std::string Speed(const std::optional<int>& speed) {
    return speed ? std::to_string(*speed) : std::string("-");
}

std::string RequestLine(const CameraRequestRecord& r, const CameraState& s) {
    char text[256];
    // snprintf stops at the buffer size, so a very long request path shortens the line and cuts
    // off its tail.
    std::snprintf(text, sizeof text,
                  "%7lld ms  %s %s  pan %s tilt %s zoom %s  -> %d (%s)  | camera pan %.1f tilt "
                  "%.1f zoom %.1f",
                  static_cast<long long>(r.timeMs), r.method.c_str(), r.path.c_str(),
                  Speed(r.pan).c_str(), Speed(r.tilt).c_str(), Speed(r.zoom).c_str(), r.status,
                  r.auth.c_str(), s.pan, s.tilt, s.zoom);
    return text;
}

#endif

int Run(const ParsedArgs& args) {
    RefusePasswordOnCommandLine(args);
    HostPort listen{"127.0.0.1", 8080};
    // The last argument lets port 0 through, which ParseHostPort() refuses by default.
    if (auto text = args.Value("listen"))
        listen = ParseHostPort(*text, "--listen", true);
    // "[::1]:8080" arrives with the host still in brackets. They must go before the loopback test,
    // which compares against the bare "::1".
    if (listen.host.size() > 2 && listen.host.front() == '[' && listen.host.back() == ']') {
        listen.host = listen.host.substr(1, listen.host.size() - 2);
    }
    if (!IsLoopback(listen.host)) {
        throw UsageError(
            "--listen: the simulator listens on a loopback address only (127.x.x.x, "
            "::1, localhost)");
    }
    const std::string authName = args.Value("auth").value_or("none");
    if (authName != "none" && authName != "basic" && authName != "digest") {
        throw UsageError("--auth: \"" + authName + "\" is not none, basic or digest");
    }
    const std::string user = args.Value("user").value_or("");
    // The option checks work in both directions: authentication needs a user, and a user without
    // authentication is refused instead of being silently ignored. They run before ReadSecret(),
    // so a bad combination fails before a password is requested.
    if (authName != "none" && user.empty())
        throw UsageError("--auth " + authName + " needs --user");
    if (authName == "none" && (!user.empty() || args.Has("password-env"))) {
        throw UsageError("--user and --password-env need --auth basic or --auth digest");
    }
    const auto delayMs = args.Integer("delay-ms", 0, 60000);
    const auto failEvery = args.Integer("fail-every", 0, 1000000);
    const auto duration = ParseDuration(args);
    const bool json = args.Has("json");
    std::string password;
    if (authName != "none") {
        auto secret = ReadSecret(
            args, {"password-env", "", "Password the camera wants for " + user + ": "}, true);
        if (!secret)
            throw UsageError("--auth " + authName + " needs --password-env VAR");
        password = std::move(*secret);
    }

#ifdef VJM_TOOL_HAS_CAMERA_SIM
    // Declared before the simulator and therefore destroyed after it, also when a failed Start()
    // throws out of this function.
    Session session(Session::Output::kQuiet);
    CameraSimulatorOptions options;
    options.address = listen.host == "localhost" ? "127.0.0.1" : listen.host;
    options.port = listen.port;
    // The dereference relies on the check above, which let only none, basic and digest through. A
    // new name must be added there and in ParseCameraAuth().
    options.auth = *ParseCameraAuth(authName);
    options.user = user;
    options.password = password;
    // Must follow the assignment to the options. The local password is not needed after this
    // point, so it does not wait for the end of the run.
    WipeSecret(password);
    // The ranges checked above end at 60000 and 1000000, so neither cast to 32 bits can lose
    // anything. An option that was not given becomes 0.
    options.delayMs = static_cast<std::uint32_t>(delayMs.value_or(0));
    options.failEvery = static_cast<std::uint32_t>(failEvery.value_or(0));
    options.clockMs = [] { return MsSinceStart(); };
    // The callback needs the simulator's state, but it is built before the simulator exists. It
    // therefore captures this pointer by reference, and the pointer is filled in before Start().
    // Being declared before the simulator, it also outlives it.
    CameraSimulator* camera = nullptr;
    options.onRequest = [json, &camera](const CameraRequestRecord& record) {
        if (json) {
            Console::Instance().Line(FormatRequestJson(record));
        } else {
            Console::Instance().Line(RequestLine(record, camera->State()));
        }
    };
    CameraSimulator simulator(std::move(options));
    camera = &simulator;
    if (Failed(simulator.Start())) {
        throw ToolError("cannot listen on " + listen.host + ":" + std::to_string(listen.port));
    }
    const std::string base = simulator.BaseUrl();
    if (json) {
        Console::Instance().Json(
            {{"t_ms", MsSinceStart()}, {"listening", base}, {"auth", authName}});
    } else {
        Console::Instance().Line("camera simulator on " + base + "/ (any path), auth " + authName +
                                 (duration ? "" : "; Ctrl-C ends"));
    }
    session.Run(duration);
    simulator.Stop();
    // The closing summary is plain text, so it is left out under --json. State and request count
    // are read after Stop(), once the run is over.
    if (!json) {
        CameraState state = simulator.State();
        char text[128];
        std::snprintf(text, sizeof text, "%zu requests; camera at pan %.1f tilt %.1f zoom %.1f",
                      simulator.Requests().size(), state.pan, state.tilt, state.zoom);
        Console::Instance().Line(text);
    }
    return 0;
#else
    (void)duration;
    (void)json;
    WipeSecret(password);
    // Reached only after the arguments passed the same checks as in a build with the simulator.
    // NotAvailable() is [[noreturn]], which is why this branch has no return value.
    NotAvailable("the camera simulator");
#endif
}

}  // namespace

// The entry is built on the first call and lives until the program ends, so callers may keep the
// reference. Its options span points at kOptions, which also has static lifetime.
const Command& CameraSimCommand() {
    static const Command command{
        "camera-sim",
        "run a simulated PTZ camera on loopback that prints every request",
        "[--listen 127.0.0.1:PORT] [--auth none|basic|digest] [--user U] [--password-env VAR] "
        "[--delay-ms N] [--fail-every N] [--duration MS] [--json]",
        kOptions,
        0,
        Run,
    };
    return command;
}

}  // namespace vjm::tool
