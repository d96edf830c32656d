/*
 * Exercises a simulated joystick through the same device calls a client makes, while a hand-driven
 * clock and direct world calls change its state. The fixture's stick has a timeline that moves an
 * axis, presses a button, unplugs the stick and plugs it back. Reads need a data format, which
 * SetUp gives, and then Acquire. The timeline starts with the first successful Poll, so tests that
 * need it poll before they advance the clock. The last two tests build worlds of their own for
 * specs that are refused or fail later.
 */
#include "devicelibs/sim/SimInputWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace vjm {
namespace {

const Guid kStick = *GuidFromString("6f1d2b61-d5a0-11cf-bfc7-444553540000");

class SimInputWorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SimJoystickSpec spec;
        spec.name = "Sim Stick 3D";
        spec.instanceGuid = kStick;
        spec.axes = {SimAxis::kX, SimAxis::kY, SimAxis::kZ, SimAxis::kRz};
        spec.buttons = 12;
        // Entry times count from the start of the timeline: x moves to 500 at 100, button 3 goes
        // down at 300, the stick is unplugged at 900 and plugged in again at 1500.
        spec.timeline = {{0, {{SimAxis::kX, 0}}, {}, {}, {}},
                         {100, {{SimAxis::kX, 500}}, {}, {}, {}},
                         {300, {}, {{3, true}}, {}, {}},
                         {900, {}, {}, false, {}},
                         {1500, {}, {}, true, {}}};
        std::string error;
        ASSERT_TRUE(world->AddJoystick(spec, error)) << error;
        system = world->CreateInputSystem();
        ASSERT_EQ(system->CreateDevice(kStick, device), S_OK);
        ASSERT_EQ(device->SetDataFormat(InputDataFormat::kJoystickState), S_OK);
    }

    std::vector<Guid> Attached() {
        std::vector<Guid> found;
        system->EnumDevices(kDeviceClassGameController, kEnumAttachedOnly,
                            [&](const InputDeviceInstance& d) {
                                found.push_back(d.instanceGuid);
                                return true;
                            });
        return found;
    }

    JoystickState Read() {
        JoystickState state{};
        // Accepts any success code, since failures are negative; the check does not end the test.
        EXPECT_GE(device->GetDeviceState(state), 0);
        return state;
    }

    // Members are built in this order and destroyed in reverse, so the clock exists before the
    // world made from it and outlives the world, system and device. It starts at 5000, past the
    // last timeline entry, so a timeline run on absolute time would be over at once.
    ManualTickClock clock{5000};
    std::shared_ptr<SimInputWorld> world = SimInputWorld::Create(clock);
    std::unique_ptr<InputSystem> system;
    std::unique_ptr<InputDevice> device;
};

TEST_F(SimInputWorldTest, ListsObjectsAndScalesToTheRangeSet) {
    std::vector<InputDeviceObject> objects;
    device->EnumObjects(
        [&](const InputDeviceObject& o) {
            objects.push_back(o);
            return true;
        },
        kObjectsAll);
    // Four axes and twelve buttons make 16. Axes come first in the order of the spec, so index 3
    // is rz and index 4 is the first button.
    ASSERT_EQ(objects.size(), 16u);
    EXPECT_EQ(objects[0].typeGuid, kGuidXAxis);
    EXPECT_EQ(objects[3].typeGuid, kGuidRzAxis);
    EXPECT_EQ(objects[4].typeGuid, kGuidButton);
    EXPECT_NE(objects[0].type & kObjectAxis, 0u);
    EXPECT_EQ(objects[4].type & kObjectAxis, 0u);

    EXPECT_EQ(device->SetAxisRange(objects[0].type, 0, 2000), S_OK);
    EXPECT_EQ(device->SetAxisRange(objects[4].type, -1000, 1000), E_INVALIDARG);  // a button
    // There is no Poll in this test, so the timeline has not started and its entry at 0 does not
    // put x back to 0.
    world->SetAxis(kStick, SimAxis::kX, 500);
    world->SetAxis(kStick, SimAxis::kY, -1000);
    ASSERT_EQ(device->Acquire(), S_OK);
    const JoystickState state = Read();
    // Position 500 lies three quarters of the way from -1000 to 1000, and three quarters of 0 to
    // 2000 is 1500.
    EXPECT_EQ(state.x, 1500);
    EXPECT_EQ(state.y, -1000);  // default range: positions as given
    EXPECT_EQ(state.pov[0], 0xFFFFFFFFu);
}

TEST_F(SimInputWorldTest, TimelineRunsFromTheFirstSuccessfulPoll) {
    // This failed poll must not start the timeline.
    EXPECT_EQ(device->Poll(), kInputErrNotAcquired);
    clock.Advance(1000);  // time before the first good poll does not count
    ASSERT_EQ(device->Acquire(), S_OK);
    ASSERT_EQ(device->Poll(), S_OK);
    EXPECT_EQ(Read().x, 0);
    clock.Advance(100);
    // No new Poll is needed: reading the state also brings the timeline up to the clock.
    EXPECT_EQ(Read().x, 500);
    EXPECT_EQ(Read().buttons[3], 0);
    clock.Advance(200);
    EXPECT_EQ(Read().buttons[3], kButtonPressed);
    EXPECT_EQ(Read().x, 500);  // entries change only what they name
}

TEST_F(SimInputWorldTest, UnplugFailsReadsAndHidesTheDeviceUntilPlug) {
    ASSERT_EQ(device->Acquire(), S_OK);
    ASSERT_EQ(device->Poll(), S_OK);
    EXPECT_EQ(Attached(), std::vector<Guid>{kStick});
    // The poll above started the timeline, so this reaches the unplug entry at 900.
    clock.Advance(900);
    JoystickState state{};
    EXPECT_LT(device->Poll(), 0);
    EXPECT_LT(device->GetDeviceState(state), 0);
    EXPECT_LT(device->Acquire(), 0);
    EXPECT_TRUE(Attached().empty());
    std::unique_ptr<InputDevice> other;
    EXPECT_LT(system->CreateDevice(kStick, other), 0);

    // 900 + 600 reaches the plug entry at 1500. The same device object works again, but unplugging
    // has cost it its acquired state.
    clock.Advance(600);
    EXPECT_EQ(Attached(), std::vector<Guid>{kStick});
    EXPECT_EQ(device->Poll(), kInputErrNotAcquired);  // acquired again before it reads
    EXPECT_EQ(device->Acquire(), S_OK);
    EXPECT_EQ(device->Poll(), S_OK);
}

TEST_F(SimInputWorldTest, ProgrammaticChangesTakeEffectAtOnce) {
    ASSERT_EQ(device->Acquire(), S_OK);
    EXPECT_TRUE(world->SetButton(kStick, 11, true));
    // Twelve buttons have indexes 0 to 11, so 12 is refused.
    EXPECT_FALSE(world->SetButton(kStick, 12, true));
    EXPECT_FALSE(world->SetAxis(kStick, SimAxis::kRx, 1));  // no such axis
    EXPECT_TRUE(world->SetAxis(kStick, SimAxis::kRz, -4000));
    JoystickState state = Read();
    EXPECT_EQ(state.buttons[11], kButtonPressed);
    EXPECT_EQ(state.rz, -1000);  // clamped

    EXPECT_TRUE(world->SetReadFails(kStick, true));
    // A read failure is separate from being unplugged: polls still succeed and only the state read
    // fails.
    EXPECT_EQ(device->Poll(), S_OK);
    EXPECT_LT(device->GetDeviceState(state), 0);
    EXPECT_TRUE(world->SetPlugged(kStick, false));
    EXPECT_TRUE(Attached().empty());
}

TEST(SimInputWorld, RefusesUnusableSpecs) {
    auto world = SimInputWorld::Create();
    std::string error;
    SimJoystickSpec spec;
    spec.name = "A";
    ASSERT_TRUE(world->AddJoystick(spec, error));
    // Adding the same spec again repeats its instanceGuid, which must be unique within a world.
    EXPECT_FALSE(world->AddJoystick(spec, error));
    EXPECT_NE(error.find("instanceGuid"), std::string::npos) << error;

    // A changed GUID gets past the uniqueness check, so the error below can only come from the
    // timeline.
    spec.instanceGuid.data1 = 7;
    spec.timeline = {{0, {{SimAxis::kZ, 5}}, {}, {}, {}}};
    EXPECT_FALSE(world->AddJoystick(spec, error));
    EXPECT_EQ(error, "timeline[0].z: the joystick has no such axis");
}

TEST(SimInputWorld, DataFormatFailureAndControlPanelAreVisible) {
    auto world = SimInputWorld::Create();
    std::string error;
    SimJoystickSpec spec;
    spec.name = "A";
    spec.dataFormatFails = true;
    ASSERT_TRUE(world->AddJoystick(spec, error));
    auto system = world->CreateInputSystem();
    std::unique_ptr<InputDevice> device;
    ASSERT_EQ(system->CreateDevice(spec.instanceGuid, device), S_OK);
    EXPECT_LT(device->SetDataFormat(InputDataFormat::kJoystickState), 0);
    // Acquire depends on an accepted data format, so the failure above carries over to it.
    EXPECT_LT(device->Acquire(), 0);
    EXPECT_EQ(device->RunControlPanel(kNoWindow, 0), S_OK);
    EXPECT_EQ(world->Stats(spec.instanceGuid)->controlPanelRuns, 1);
}

}  // namespace
}  // namespace vjm
