/*
 * Checks the reading of JSON scenarios into a simulated world, from text and from a file. A good
 * scenario is played through the device calls to show that its fields reached the joystick. A
 * table of bad ones checks that each gives a null world and an error made of the file name, the
 * path to the field and the problem. The clock passed in drives the timeline, so the playback test
 * uses a manual one, while tests that only parse pass the system clock.
 */
#include "devicelibs/sim/SimScenario.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace vjm {
namespace {

// On this timeline x is 500 from 100 until 600, button 3 is down from 300 until 350, and the stick
// is away from 900 until 1500. The keypads list holds a field with no meaning here, which must not
// make the parse fail.
const char* const kScenario = R"({"joysticks": [{"name": "Sim Stick 3D",
  "instanceGuid": "6f1d2b61-d5a0-11cf-bfc7-444553540000",
  "productGuid": "c21d046d-0000-0000-0000-504944564944",
  "axes": ["x", "y", "z", "rz"], "buttons": 12,
  "timeline": [{"at": 0, "x": 0, "y": 0, "z": 0, "rz": 0}, {"at": 100, "x": 500},
               {"at": 300, "buttons": {"3": true}}, {"at": 350, "buttons": {"3": false}},
               {"at": 600, "x": 0}, {"at": 900, "unplug": true}, {"at": 1500, "plug": true}]}],
  "keypads": [{"whatever": 1}]})";

TEST(SimScenario, ReadsTheJoystickShapeAndIgnoresOtherDevices) {
    ManualTickClock clock;
    std::string error;
    auto world = ParseSimScenario(kScenario, "demo.json", clock, error);
    ASSERT_NE(world, nullptr) << error;
    auto system = world->CreateInputSystem();
    std::vector<InputDeviceInstance> found;
    system->EnumDevices(kDeviceClassGameController, kEnumAttachedOnly,
                        [&](const InputDeviceInstance& d) {
                            found.push_back(d);
                            return true;
                        });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].instanceName, "Sim Stick 3D");
    EXPECT_EQ(GuidToString(found[0].productGuid), "c21d046d-0000-0000-0000-504944564944");

    std::unique_ptr<InputDevice> device;
    ASSERT_EQ(system->CreateDevice(found[0].instanceGuid, device), S_OK);
    device->SetDataFormat(InputDataFormat::kJoystickState);
    device->Acquire();
    // The first good poll sets time 0 of the timeline; the advances below count from here.
    ASSERT_EQ(device->Poll(), S_OK);
    // One jump passes two entries, at 100 and at 300, and both must be applied: the first gives x,
    // the second the button.
    clock.Advance(300);
    JoystickState state{};
    ASSERT_EQ(device->GetDeviceState(state), S_OK);
    EXPECT_EQ(state.x, 500);
    EXPECT_EQ(state.buttons[3], kButtonPressed);
    // 300 + 600 = 900, the moment of the unplug entry.
    clock.Advance(600);
    EXPECT_LT(device->Poll(), 0);
}

TEST(SimScenario, RefusesMalformedScenariosNamingFileFieldAndProblem) {
    // The message is searched for inside the error, so it may be just a part of it, as in the case
    // that both plugs and unplugs.
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"{\"joysticks\": [\n  {\"name\": \"A\",,}]}", "bad.json: line 2, column 16: syntax error"},
        {R"([1])", "bad.json: (top level): expected an object, found an array"},
        {R"({"joysticks": {}})", "bad.json: joysticks: expected an array, found an object"},
        {R"({"joysticks": [{"axes": ["x"]}]})", "bad.json: joysticks[0]: \"name\" is missing"},
        {R"({"joysticks": [{"name": 5}]})",
         "bad.json: joysticks[0].name: expected a string, found an integer"},
        {R"({"joysticks": [{"name": "A", "bottons": 3}]})",
         "bad.json: joysticks[0].bottons: unknown field"},
        {R"({"joysticks": [{"name": "A", "axes": ["x", "w"]}]})",
         "bad.json: joysticks[0].axes[1]: unknown axis \"w\""},
        {R"({"joysticks": [{"name": "A", "axes": ["x", "x"]}]})",
         "bad.json: joysticks[0].axes[1]: axis \"x\" is named twice"},
        {R"({"joysticks": [{"name": "A", "buttons": -1}]})",
         "bad.json: joysticks[0].buttons: must be from 0 to 1024"},
        {R"({"joysticks": [{"name": "A", "instanceGuid": "6f1d2b61"}]})",
         "bad.json: joysticks[0].instanceGuid: \"6f1d2b61\" is not a GUID"},
        {R"({"joysticks": [{"name": "A"}, {"name": "B", "instanceGuid": "51a00001-5130-11cf-bfc7-444553540000"}]})",
         "bad.json: joysticks[1].instanceGuid: 51a00001-5130-11cf-bfc7-444553540000 is already in "
         "use"},
        {R"({"joysticks": [{"name": "A", "timeline": [{"x": 1}]}]})",
         "bad.json: joysticks[0].timeline[0]: \"at\" is missing"},
        {R"({"joysticks": [{"name": "A", "timeline": [{"at": 0, "x": 1.5}]}]})",
         "bad.json: joysticks[0].timeline[0].x: expected an integer, found a number with a "
         "fraction"},
        {R"({"joysticks": [{"name": "A", "timeline": [{"at": 0, "x": 1001}]}]})",
         "bad.json: joysticks[0].timeline[0].x: must be from -1000 to 1000"},
        {R"({"joysticks": [{"name": "A", "timeline": [{"at": 0, "z": 1}]}]})",
         "bad.json: joysticks[0].timeline[0].z: the joystick has no such axis"},
        {R"({"joysticks": [{"name": "A", "timeline": [{"at": 5}, {"at": 4}]}]})",
         "bad.json: joysticks[0].timeline[1].at: must not be earlier"},
        {R"({"joysticks": [{"name": "A", "buttons": 2, "timeline": [{"at": 0, "buttons": {"2": true}}]}]})",
         "bad.json: joysticks[0].timeline[0].buttons.2: the joystick has no such button"},
        {R"({"joysticks": [{"name": "A", "timeline": [{"at": 0, "buttons": {"one": true}}]}]})",
         "bad.json: joysticks[0].timeline[0].buttons.\"one\": expected a button index"},
        {R"({"joysticks": [{"name": "A", "timeline": [{"at": 0, "unplug": false}]}]})",
         "bad.json: joysticks[0].timeline[0].unplug: must be true"},
        {R"({"joysticks": [{"name": "A", "timeline": [{"at": 0, "unplug": true, "plug": true}]}]})",
         "cannot both plug and unplug"},
        {R"({"joysticks": [{"name": "A", "timeline": [{"at": 0, "jump": 1}]}]})",
         "bad.json: joysticks[0].timeline[0].jump: unknown field"},
    };
    for (const Case& c : cases) {
        std::string error;
        // A null world is required as well as the message, so a parser that complains but still
        // returns a world fails.
        EXPECT_EQ(ParseSimScenario(c.text, "bad.json", TickClock::System(), error), nullptr)
            << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos)
            << "scenario: " << c.text << "\nerror: " << error;
    }
}

TEST(SimScenario, ReadsFilesAndNamesAMissingOne) {
    std::string error;
    EXPECT_EQ(LoadSimScenarioFile("/nonexistent/scenario.json", TickClock::System(), error),
              nullptr);
    // Compared in full: a file that cannot be opened has no field to name, so only the path and
    // the problem appear.
    EXPECT_EQ(error, "/nonexistent/scenario.json: cannot be opened");

    const std::string path =
        ::testing::TempDir() + "sim_scenario_test_" + std::to_string(getpid()) + ".json";
    { std::ofstream(path) << kScenario; }
    // The stream above is a temporary that closes at the end of its statement, so the whole text
    // is on disk before it is loaded.
    EXPECT_NE(LoadSimScenarioFile(path, TickClock::System(), error), nullptr) << error;
    std::remove(path.c_str());
}

TEST(SimScenario, EmptyScenarioHasNoJoysticks) {
    std::string error;
    // The "joysticks" list may be left out; that gives a world with no devices, not an error.
    auto world = ParseSimScenario(R"({"jogdials": []})", "x.json", TickClock::System(), error);
    ASSERT_NE(world, nullptr) << error;
    int count = 0;
    // The temporary input system lives until the end of this statement, so it is still there while
    // the callback runs.
    world->CreateInputSystem()->EnumDevices(0, 0, [&](const InputDeviceInstance&) {
        ++count;
        return true;
    });
    EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace vjm
