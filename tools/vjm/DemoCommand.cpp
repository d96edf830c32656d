// vjm demo: the whole road from stick to camera without hardware. A simulated
// joystick plays a built-in scenario, the library drives an in-process camera
// simulator with Digest authentication, and a summary says whether the camera
// ended where the scenario says it should.
#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Command.h"
#include "Console.h"
#include "DemoScenario.h"
#include "Devices.h"
#include "Driving.h"
#include "Secret.h"
#include "Session.h"

#ifdef VJM_TOOL_HAS_CAMERA_SIM
#include "camera/CameraSimulator.h"
#endif

namespace vjm::tool {
namespace {

#ifdef VJM_TOOL_HAS_CAMERA_SIM

// Upper limit for the wait on the acquired status; when it runs out, Run gives up with an error.
constexpr int kStartGuardMs = 10000;  // activation and the first poll, on a slow machine

// A password made for this run only, so that no fixed secret ships in the tool.
std::string RandomPassword() {
    unsigned char bytes[12];
    // A short read counts as a failure just like -1, so no password is built from bytes that were
    // never filled.
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        throw ToolError("cannot read the system's random source");
    }
    std::string text;
    // One character per byte, so the result has 12 characters. A byte of 47 gives 47 % 36 = 11,
    // which is 'b'.
    for (unsigned char b : bytes) text += "0123456789abcdefghijklmnopqrstuvwxyz"[b % 36];
    return text;
}

// The scenario file lives in a private temporary directory for the run.
class ScenarioFile {
  public:
    ScenarioFile() {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer ending in
        // them. Afterwards pattern holds the real directory name.
        std::string pattern = (std::filesystem::temp_directory_path() / "vjm-demo-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw ToolError("cannot create a temporary directory");
        myDir = pattern;
        myPath = myDir + "/demo-scenario.json";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before anyone is given its path.
        std::ofstream(myPath) << DemoScenarioJson();
    }
    ~ScenarioFile() {
        // This overload reports a failure through the code instead of throwing out of a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(myDir, ignored);
    }
    const std::string& Path() const { return myPath; }

  private:
    std::string myDir;
    std::string myPath;
};

// Takes the values by copy because it sorts them. For 8 values, a fraction of 0.5 gives rank 4,
// and 0.95 gives ceil(7.6) = 8, the largest.
double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank: the smallest value with at least `fraction` of the values at or below it.
    std::size_t rank = static_cast<std::size_t>(std::ceil(fraction * values.size()));
    // The lower bound of 1 covers a fraction of 0, where rank - 1 would wrap around.
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

bool Accepted(const CameraRequestRecord& r) {
    return r.status >= 200 && r.status < 300;
}

// Latency of each step that changed a speed: from the step's scenario time to
// the arrival of the first accepted request that carries the new speeds.
std::vector<double> Latencies(const std::vector<CameraRequestRecord>& records,
                              std::int64_t anchorMs) {
    const auto& steps = DemoSteps();
    const auto speeds = DemoSpeedsAfterEachStep();
    std::vector<double> latencies;
    // Starts at rest, so leading steps that leave all speeds at zero are not measured.
    std::array<int, 3> previous{};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Button steps, and stick moves that end in the same speeds, have no request to look for.
        if (speeds[i] == previous)
            continue;
        // Puts the step on the same clock as the records. With the anchor at 5000, the step at 800
        // is due at 5800, and a matching request at 5840 counts as 40 ms.
        const std::int64_t stepMs = anchorMs + steps[i].atMs;
        for (const CameraRequestRecord& r : records) {
            if (!Accepted(r) || r.timeMs < stepMs)
                continue;
            // An axis the request leaves out does not count against it, but pan or zoom must be
            // present. The last test asks for presence, not value, so a pan of 0 qualifies.
            bool carries = (!r.pan || *r.pan == speeds[i][0]) &&
                           (!r.tilt || *r.tilt == speeds[i][1]) &&
                           (!r.zoom || *r.zoom == speeds[i][2]) && (r.pan || r.zoom);
            if (carries) {
                // Only the first match counts, as later requests may repeat the same speeds. A
                // change without a match adds no entry.
                latencies.push_back(static_cast<double>(r.timeMs - stepMs));
                break;
            }
        }
        previous = speeds[i];
    }
    return latencies;
}

std::string LiveView(std::int64_t anchorMs, const std::array<int, 3>& sent,
                     const CameraState& camera) {
    // A negative anchor means the joystick has not been acquired yet, so the scenario time stays
    // at 0.
    const std::int64_t elapsed = anchorMs < 0 ? 0 : MsSinceStart() - anchorMs;
    const char* what = "waiting for the joystick";
    if (anchorMs >= 0) {
        what = "centre";
        // The steps are in time order, so the last one already due wins: at 1500 ms that is "up",
        // which began at 1400.
        for (const DemoStep& step : DemoSteps()) {
            if (step.atMs <= elapsed)
                what = step.what;
        }
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "scenario %4.1f/%.1f s %-17s | sent pan %4d tilt %4d zoom %4d | camera pan %6.1f "
                  "tilt %6.1f zoom %6.1f",
                  elapsed / 1000.0, DemoLengthMs() / 1000.0, what, sent[0], sent[1], sent[2],
                  camera.pan, camera.tilt, camera.zoom);
    return text;
}

int Run(const ParsedArgs&) {
    // Declared first and so destroyed last: the scenario file outlives the session, the camera and
    // the driving object.
    ScenarioFile scenario;
    // The demo always runs on its own simulated joystick.
    ::setenv("VJM_SIMULATION", scenario.Path().c_str(), 1);
    Session session(Session::Output::kText);

    const std::string user = "demo";
    std::string password = RandomPassword();
    // -1 marks the epoch as unset until the camera first reads its clock.
    std::atomic<std::int64_t> cameraEpochMs{-1};
    std::mutex sentMutex;
    std::array<int, 3> sent{};  // guarded by sentMutex

    CameraSimulatorOptions cameraOptions;
    cameraOptions.auth = CameraAuth::kDigest;
    cameraOptions.user = user;
    cameraOptions.password = password;
    // The camera's times on the tool's clock; its first reading is its start.
    cameraOptions.clockMs = [&cameraEpochMs] {
        // The exchange succeeds only while the epoch is still -1, so later readings leave it
        // alone. A failed exchange overwrites unset, which is why it is a fresh local on each
        // call.
        std::int64_t now = MsSinceStart();
        std::int64_t unset = -1;
        cameraEpochMs.compare_exchange_strong(unset, now);
        return now;
    };
    cameraOptions.onRequest = [&](const CameraRequestRecord& r) {
        // Speeds from a refused request, such as one answered with 401, never show as sent. Axes
        // missing from a request keep their last value.
        if (Accepted(r)) {
            // The lock ends with this block, so the console is called without holding it.
            std::lock_guard lock(sentMutex);
            if (r.pan)
                sent[0] = *r.pan;
            if (r.tilt)
                sent[1] = *r.tilt;
            if (r.zoom)
                sent[2] = *r.zoom;
        }
        Console::Instance().Line("camera: " + FormatRequestJson(r));
    };
    // Declared after the epoch, the mutex and the speeds that its callbacks capture by reference,
    // so it is destroyed before them.
    CameraSimulator camera(std::move(cameraOptions));
    if (Failed(camera.Start()))
        throw ToolError("cannot start the camera simulator");

    DriveOptions options;
    options.url = camera.BaseUrl() + "/axis-cgi/com/ptz.cgi";
    options.user = user;
    options.password = password;
    // Comes after both option structs have been filled; nothing below may read this string again.
    WipeSecret(password);
    Console::Instance().Line("camera simulator on " + camera.BaseUrl() + " (Digest, user " + user +
                             ", a password made for this run)");

    Handlers handlers = CreateHandlers(true, false, false);
    ComPtr<IVellJoystick> joystick =
        SelectJoystick(*handlers.joysticks, std::string(kDemoJoystickName));

    // The scenario's clock starts at the joystick's first successful poll, which is
    // when it reports itself acquired.
    std::atomic<std::int64_t> anchorMs{-1};
    std::atomic<int> errorEvents{0};
    // Watches for the change from not acquired to acquired. Only the first one sets the anchor, so
    // losing and regaining the joystick does not restart the scenario clock.
    Driving driving(joystick, options, session, [&](const DeviceEvent& event) {
        if (event.name == "StatusChange" && (event.Int("newStatus") & JOYSTICK_ACQUIRED) &&
            !(event.Int("oldStatus") & JOYSTICK_ACQUIRED)) {
            std::int64_t unset = -1;
            anchorMs.compare_exchange_strong(unset, event.tMs);
        } else if (event.name == "Error") {
            ++errorEvents;
        }
    });

    Console::Instance().EnableStatus(true);
    auto view = [&] {
        std::array<int, 3> sentNow;
        {
            std::lock_guard lock(sentMutex);
            sentNow = sent;
        }
        return LiveView(anchorMs.load(), sentNow, camera.State());
    };
    if (!session.WaitForJoystick(
            driving.Id(),
            [](const JoystickState& s) { return (s.status & JOYSTICK_ACQUIRED) != 0; },
            kStartGuardMs)) {
        // Closes the status line before the error leaves this function.
        Console::Instance().EndStatus();
        throw ToolError("the simulated joystick never became readable");
    }
    // Subtracts the scenario time already spent: of 3700 ms in total, 3580 remain if the anchor
    // was set 120 ms ago. The lower bound of 0 below covers a scenario that is already over.
    const std::int64_t runMs = DemoLengthMs() - (MsSinceStart() - anchorMs.load());
    const bool interrupted = session.Run(std::max<std::int64_t>(runMs, 0), view);
    Console::Instance().Status(view());
    Console::Instance().EndStatus();
    // The driver stops before the camera, so it is not left sending to a camera that has gone. The
    // records are read after both have stopped.
    driving.Stop();
    camera.Stop();

    // Record times are on the camera's clock since its start; make them the tool's.
    std::vector<CameraRequestRecord> records = camera.Requests();
    // With an epoch of 1200, a record at 250 becomes 1450 and can be compared with the anchor and
    // the step times.
    for (CameraRequestRecord& r : records) r.timeMs += cameraEpochMs.load();
    std::size_t accepted = 0, challenges = 0, failures = 0;
    for (const CameraRequestRecord& r : records) {
        if (Accepted(r)) {
            ++accepted;
        } else if (r.status == 401) {
            // Digest authentication begins with a 401 that carries the challenge, so these are
            // counted apart and do not affect the exit code.
            ++challenges;
        } else {
            ++failures;
        }
    }
    const std::vector<double> latencies = Latencies(records, anchorMs.load());
    const CameraState state = camera.State();
    const auto expected = DemoExpectedPosition();
    const auto tolerance = DemoTolerance();
    const double actual[3] = {state.pan, state.tilt, state.zoom};
    // An interrupted run cannot pass, even if the camera happens to stand within tolerance.
    bool onTarget = !interrupted;
    for (int axis = 0; axis < 3; ++axis) {
        onTarget = onTarget && std::fabs(actual[axis] - expected[axis]) <= tolerance[axis];
    }

    Console& out = Console::Instance();
    char line[256];
    out.Line("");
    out.Line("summary");
    std::snprintf(
        line, sizeof line,
        "  requests       %zu: %zu acknowledged, %zu authentication challenges (401), %zu "
        "errors",
        records.size(), accepted, challenges, failures);
    out.Line(line);
    std::snprintf(line, sizeof line, "  error events   %d", errorEvents.load());
    out.Line(line);
    std::snprintf(
        line, sizeof line,
        "  latency        stick to camera: median %.0f ms, p95 %.0f ms (%zu speed changes)",
        Percentile(latencies, 0.5), Percentile(latencies, 0.95), latencies.size());
    out.Line(line);
    const char* names[3] = {"pan", "tilt", "zoom"};
    for (int axis = 0; axis < 3; ++axis) {
        std::snprintf(line, sizeof line, "  camera %-5s   %7.1f  (expected %.1f +- %.1f)",
                      names[axis], actual[axis], expected[axis], tolerance[axis]);
        out.Line(line);
    }
    out.Line(onTarget      ? "result: the camera ended where the scenario says"
             : interrupted ? "result: interrupted"
                           : "result: the camera did NOT end where the scenario says");
    // Success needs the right end position and no failed request. Error events and latencies are
    // printed but do not change the exit code.
    return onTarget && failures == 0 ? 0 : 1;
}

#else

// Same signature as the full version, so the command table below compiles in both builds.
int Run(const ParsedArgs&) {
    NotAvailable("the demo (it needs the camera simulator)");
}

#endif

}  // namespace

const Command& DemoCommand() {
    static const Command command{
        "demo", "a simulated joystick drives a simulated camera, with a summary", "", {}, 0, Run,
    };
    return command;
}

}  // namespace vjm::tool
