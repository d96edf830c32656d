// Commands that run devices: list, monitor, drive and the demo, on simulated
// joysticks described by scenario files. Runs are bounded by --duration and end
// by Ctrl-C (SIGINT) once the output shows what the test waits for.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "ToolProcess.h"

namespace vjm::tooltest {
namespace {

using nlohmann::json;

constexpr int kConnected = 1, kAcquired = 2, kActive = 4;

const char* const kTwoJoysticks = R"({"joysticks": [
  {"name": "Test Stick A", "instanceGuid": "6f1d2b61-d5a0-11cf-bfc7-444553540001",
   "productGuid": "c21d046d-0000-0000-0000-504944564944", "axes": ["x", "y", "z"], "buttons": 8},
  {"name": "Test Pad B", "axes": ["x", "y"], "buttons": 2}]})";

// Moves, a button press and an unplug.
const char* const kMonitorScenario = R"({"joysticks": [
  {"name": "Monitor Stick", "axes": ["x", "y", "z"], "buttons": 4, "timeline": [
    {"at": 100, "x": 500}, {"at": 300, "buttons": {"3": true}}, {"at": 350, "buttons": {"3": false}},
    {"at": 600, "x": 0}, {"at": 900, "unplug": true}]}]})";

// Right, then up while right, then let go of X; Y stays pushed until the end.
const char* const kDriveScenario = R"({"joysticks": [
  {"name": "Drive Stick", "axes": ["x", "y", "z"], "buttons": 2, "timeline": [
    {"at": 100, "x": 500}, {"at": 400, "y": -1000}, {"at": 700, "x": 0}]}]})";

std::optional<json> ParseLine(const std::optional<std::string>& line) {
    if (!line)
        return std::nullopt;
    json value = json::parse(*line, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

TEST(ListCommand, JsonDescribesEverySimulatedJoystick) {
    TempFile scenario("scenario.json", kTwoJoysticks);
    ToolResult result = RunTool({"list", "--json", "--simulate", scenario.Path()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    json devices = json::parse(result.out);
    ASSERT_EQ(devices["joysticks"].size(), 2u) << result.out;
    const json& a = devices["joysticks"][0];
    EXPECT_EQ(a["index"], 0);
    EXPECT_EQ(a["name"], "Test Stick A");
    EXPECT_EQ(a["guid"], "6f1d2b61-d5a0-11cf-bfc7-444553540001");
    EXPECT_EQ(a["productGuid"], "c21d046d-0000-0000-0000-504944564944");
    EXPECT_EQ(a["axes"], 3);
    EXPECT_EQ(a["buttons"], 8);
    EXPECT_TRUE(a["status"].get<int>() & kConnected);
    const json& b = devices["joysticks"][1];
    EXPECT_EQ(b["index"], 1);
    EXPECT_EQ(b["name"], "Test Pad B");
    EXPECT_EQ(b["axes"], 2);
    EXPECT_NE(a["id"], b["id"]);
    EXPECT_TRUE(devices["keypads"].is_array());
    EXPECT_TRUE(devices["jogdials"].is_array());
}

TEST(ListCommand, UnknownJoystickAndNoDevicesAreNamed) {
    TempFile scenario("scenario.json", kTwoJoysticks);
    ToolResult unknown = RunTool({"drive", "--url", "http://127.0.0.1:9/ptz", "--joystick",
                                  "No Such Stick", "--simulate", scenario.Path()});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("no joystick \"No Such Stick\" found"), std::string::npos)
        << unknown.err;
    TempFile empty("empty.json", R"({"joysticks": []})");
    ToolResult none = RunTool({"monitor", "--duration", "100", "--simulate", empty.Path()});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("no devices found"), std::string::npos) << none.err;

    // A scenario the simulation refuses is not mistaken for a machine without devices.
    TempFile broken("broken.json", R"({"joysticks": [{"name": "X", "axes": ["x", "y"],)");
    ToolResult refused = RunTool({"list", "--simulate", broken.Path()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("simulation scenario refused: " + broken.Path()), std::string::npos)
        << refused.err;
}

TEST(MonitorCommand, JsonEventsForButtonsMovesAndUnplug) {
    TempFile scenario("scenario.json", kMonitorScenario);
    ToolProcess monitor(
        {"monitor", "--json", "--duration", "20000", "--simulate", scenario.Path()});
    std::vector<json> events;
    bool unplugged = false;
    while (auto event = ParseLine(monitor.ReadLine())) {
        events.push_back(*event);
        if ((*event)["event"] == "StatusChange" && ((*event)["oldStatus"].get<int>() & kAcquired) &&
            !((*event)["newStatus"].get<int>() & kAcquired)) {
            unplugged = true;
            break;
        }
    }
    ASSERT_TRUE(unplugged) << monitor.Stdout() << monitor.Stderr();
    monitor.Interrupt();
    EXPECT_EQ(monitor.Wait(), 0) << monitor.Stderr();

    // The events of the scenario, in order, each with the parameter names of the type library.
    std::vector<std::pair<std::string, json>> wanted = {
        {"JoystickMove", {{"xValue", 500}, {"yValue", 0}, {"zValue", 0}}},
        {"ButtonDown", {{"buttonIndex", 3}}},
        {"ButtonUp", {{"buttonIndex", 3}}},
        {"JoystickMove", {{"xValue", 0}}},
    };
    std::size_t next = 0;
    std::int64_t lastT = -1;
    bool activated = false;
    for (const json& event : events) {
        EXPECT_EQ(event["device"], "joystick");
        EXPECT_EQ(event["id"], events.front()["id"]);
        EXPECT_GE(event["t_ms"].get<std::int64_t>(), lastT);
        lastT = event["t_ms"];
        activated = activated ||
                    (event["event"] == "StatusChange" && (event["newStatus"].get<int>() & kActive));
        if (next < wanted.size() && event["event"] == wanted[next].first) {
            bool matches = true;
            for (const auto& [key, value] : wanted[next].second.items()) {
                matches = matches && event.contains(key) && event[key] == value;
            }
            if (matches)
                ++next;
        }
    }
    EXPECT_TRUE(activated);
    EXPECT_EQ(next, wanted.size())
        << "missing " << wanted[std::min(next, wanted.size() - 1)].first << " in\n"
        << monitor.Stdout();
}

TEST(DriveCommand, ACameraThatCannotBeReachedFailsTheRun) {
    TempFile scenario("scenario.json", kDriveScenario);
    // Port 9 on loopback: nothing listens there, the connection is refused.
    ToolResult run = RunTool({"drive", "--url", "http://127.0.0.1:9/ptz", "--duration", "600",
                              "--simulate", scenario.Path()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("could not be sent to the camera"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("Cannot connect to the server (12029)"), std::string::npos) << run.out;
}

TEST(DriveCommand, SendsTheScenarioToADigestCameraAndStopsIt) {
    ToolProcess camera(
        {"camera-sim", "--listen", "127.0.0.1:0", "--auth", "digest", "--user", "operator",
         "--password-env", "CAMERA_PASSWORD", "--duration", "30000", "--json"},
        {{"CAMERA_PASSWORD", "pa55word"}});
    auto banner = ParseLine(camera.WaitForLine("listening"));
    ASSERT_TRUE(banner) << camera.Stderr();
    const std::string url = (*banner)["listening"].get<std::string>() + "/axis-cgi/com/ptz.cgi";

    TempFile scenario("scenario.json", kDriveScenario);
    TempFile passwordFile("password", "pa55word\n");
    ToolProcess drive({"drive", "--url", url, "--user", "operator", "--password-file",
                       passwordFile.Path(), "--duration", "20000", "--json", "--simulate",
                       scenario.Path()});

    // Accepted requests as (pan, tilt, zoom); null for a speed a request leaves out.
    std::vector<json> accepted;
    auto readUntil = [&](int pan, int tilt) {
        while (auto record = ParseLine(camera.ReadLine())) {
            if ((*record)["status"] == 401) {
                EXPECT_EQ((*record)["auth"], "rejected");  // the Digest challenge
                continue;
            }
            EXPECT_EQ((*record)["status"], 204) << record->dump();
            EXPECT_EQ((*record)["auth"], "digest");
            EXPECT_EQ((*record)["path"], "/axis-cgi/com/ptz.cgi");
            accepted.push_back(
                json::array({(*record)["pan"], (*record)["tilt"], (*record)["zoom"]}));
            if ((*record)["pan"] == pan && (*record)["tilt"] == tilt)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(readUntil(0, 100)) << camera.Stdout() << drive.Stderr();
    drive.Interrupt();  // deactivation sends the stop
    EXPECT_EQ(drive.Wait(), 0) << drive.Stderr();
    ASSERT_TRUE(readUntil(0, 0)) << camera.Stdout();
    camera.Interrupt();
    EXPECT_EQ(camera.Wait(), 0);

    const json expected =
        json::parse("[[37, 0, null], [37, 100, null], [0, 100, null], [0, 0, null]]");
    EXPECT_EQ(json(accepted), expected) << camera.Stdout();
    EXPECT_EQ(drive.Stdout().find("pa55word"), std::string::npos);
    EXPECT_EQ(drive.Stderr().find("pa55word"), std::string::npos);
    EXPECT_NE(drive.Stdout().find("\"event\":\"StatusChange\""), std::string::npos);
}

TEST(DemoCommand, CameraEndsWhereTheScenarioSays) {
    ToolResult demo = RunTool({"demo"});
    EXPECT_EQ(demo.exitCode, 0) << demo.out << demo.err;
    EXPECT_NE(demo.out.find("result: the camera ended where the scenario says"), std::string::npos)
        << demo.out;
    // The summary is worth seeing in the test log.
    auto summary = demo.out.find("summary");
    if (summary != std::string::npos)
        std::printf("%s", demo.out.substr(summary).c_str());
}

}  // namespace
}  // namespace vjm::tooltest
