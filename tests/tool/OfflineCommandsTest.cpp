// Commands that need no device: the speed curve, the type library listing and
// the camera simulator.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ToolProcess.h"

#ifdef VJM_TOOL_TEST_HAS_HTTPLIB
#include <httplib.h>
#endif

namespace vjm::tooltest {
namespace {

// The speed printed for `position` in the first column of the curve's table.
int TableSpeed(const std::string& out, int position, int column = 0) {
    std::istringstream lines(out.substr(out.find("position")));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream cells(line);
        int first = 0;
        cells >> first;
        if (first != position)
            continue;
        int speed = 0;
        for (int i = 0; i <= column; ++i) cells >> speed;
        return speed;
    }
    ADD_FAILURE() << "no row for " << position << " in\n" << out;
    return 0;
}

TEST(CurveCommand, TableFollowsTheAxisSettings) {
    ToolResult defaults = RunTool({"curve"});
    ASSERT_EQ(defaults.exitCode, 0) << defaults.err;
    // Half linear, half quadratic; the dead zone holds 25; 970 is below the end stop.
    EXPECT_EQ(TableSpeed(defaults.out, 25), 0);
    EXPECT_EQ(TableSpeed(defaults.out, 26), 1);
    EXPECT_EQ(TableSpeed(defaults.out, 500), 37);
    EXPECT_EQ(TableSpeed(defaults.out, 970), 95);
    EXPECT_EQ(TableSpeed(defaults.out, 1000), 100);

    ToolResult shaped = RunTool({"curve", "--axis", "x:curve=0,deadzone=100", "--axis", "y:curve=1",
                                 "--axis", "z:sensitivity=0.5,inverted=true"});
    ASSERT_EQ(shaped.exitCode, 0) << shaped.err;
    EXPECT_EQ(TableSpeed(shaped.out, 100, 0), 0);    // inside the wider dead zone
    EXPECT_EQ(TableSpeed(shaped.out, 500, 0), 50);   // linear
    EXPECT_EQ(TableSpeed(shaped.out, 500, 1), -24);  // quadratic, Y inverted by default
    EXPECT_EQ(TableSpeed(shaped.out, 1000, 2), -50);
}

TEST(CurveCommand, WritesAnSvgFile) {
    TempFile svg("curve.svg");
    ToolResult result = RunTool({"curve", "--axis", "x:curve=0.2", "--svg", svg.Path()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::ifstream file(svg.Path());
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    EXPECT_NE(text.find("<polyline"), std::string::npos);
    EXPECT_NE(text.find("curve 0.2"), std::string::npos);
    EXPECT_NE(text.find("</svg>"), std::string::npos);

    ToolResult unwritable = RunTool({"curve", "--svg", "/nonexistent-dir/curve.svg"});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos);
}

TEST(TypelibCommand, JsonListsInterfacesEventsAndCodes) {
    ToolResult result = RunTool({"typelib", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    nlohmann::json library = nlohmann::json::parse(result.out);
    EXPECT_EQ(library["name"], "VellJoystickModuleLib");
    EXPECT_EQ(library["version"], "2.0");
    EXPECT_EQ(library["classes"].size(), 6u);

    auto find = [](const nlohmann::json& list, const std::string& name) {
        for (const auto& item : list) {
            if (item["name"] == name)
                return item;
        }
        ADD_FAILURE() << name << " missing";
        return nlohmann::json();
    };
    auto joystick = find(library["interfaces"], "IVellJoystick");
    EXPECT_EQ(joystick["iid"], "{734363E5-427A-4D69-90AB-51D1451CA2C4}");
    EXPECT_EQ(find(joystick["members"], "PTZControlURL")["dispId"], 8);
    auto events = find(library["interfaces"], "_IVellJoystickEvents");
    EXPECT_EQ(events["kind"], "events");
    auto move = find(events["members"], "JoystickMove");
    ASSERT_EQ(move["params"].size(), 4u);
    EXPECT_EQ(move["params"][1]["name"], "xValue");
    auto errors = find(library["enumerations"], "JOYSTICK_ERROR");
    EXPECT_EQ(find(errors["values"], "JOYSTICK_E_FAILED_SEND")["value"], -2147220477);

    ToolResult text = RunTool({"typelib"});
    EXPECT_NE(
        text.out.find("method SetConfiguration(in long axis, in long deadzone, in long overlap"),
        std::string::npos);
}

#ifdef VJM_TOOL_TEST_HAS_HTTPLIB

TEST(CameraSimCommand, PrintsEveryRequestAsJson) {
    ToolProcess camera(
        {"camera-sim", "--listen", "127.0.0.1:0", "--auth", "basic", "--user", "operator",
         "--password-env", "CAMERA_PASSWORD", "--duration", "30000", "--json"},
        {{"CAMERA_PASSWORD", "s3cret"}});
    auto banner = camera.WaitForLine("listening");
    ASSERT_TRUE(banner);
    std::string base = nlohmann::json::parse(*banner)["listening"];
    httplib::Client client(base);
    auto refused = client.Get("/ptz?continuouspantiltmove=10,-20");
    client.set_basic_auth("operator", "s3cret");
    auto accepted = client.Get("/ptz?continuouszoommove=5");
    ASSERT_TRUE(refused && accepted);
    EXPECT_EQ(refused->status, 401);
    EXPECT_EQ(accepted->status, 204);

    auto first = nlohmann::json::parse(camera.ReadLine().value_or("{}"));
    auto second = nlohmann::json::parse(camera.ReadLine().value_or("{}"));
    EXPECT_EQ(first["path"], "/ptz");
    EXPECT_EQ(first["pan"], 10);
    EXPECT_EQ(first["tilt"], -20);
    EXPECT_EQ(first["status"], 401);
    EXPECT_EQ(first["auth"], "rejected");
    EXPECT_EQ(second["zoom"], 5);
    EXPECT_TRUE(second["pan"].is_null());
    EXPECT_EQ(second["auth"], "basic");
    EXPECT_TRUE(second.contains("t_ms"));

    camera.Interrupt();
    EXPECT_EQ(camera.Wait(), 0);
    EXPECT_EQ(camera.Stderr().find("s3cret"), std::string::npos);
    EXPECT_EQ(camera.Stdout().find("s3cret"), std::string::npos);
}

#endif

}  // namespace
}  // namespace vjm::tooltest
