/*
 * Checks how a JoystickHandler builds and refreshes its list of joysticks, using simulated
 * controllers in place of hardware. The fixture routes the input system factory to a simulated
 * world, so a test plugs controllers in or out there and calls Enumerate again to let the handler
 * notice. Hold counts decide the outcome for a controller that has gone: an unheld joystick leaves
 * the list, a held one stays with its id. Status listeners write each change into a fixture list
 * that the tests compare.
 */
#include "joystick/JoystickHandler.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "devicelibs/sim/SimInputWorld.h"

namespace vjm {
namespace {

// Only the first field varies with n, so equal numbers give equal GUIDs and a test can look a
// controller up again by its number. Product uses another base, so a lookup by the wrong kind of
// GUID finds nothing.
Guid Instance(std::uint32_t n) {
    return Guid{0x6f1d2b60 + n, 0xd5a0, 0x11cf, {0xbf, 0xc7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
}
Guid Product(std::uint32_t n) {
    return Guid{0xc21d0460 + n, 0, 0, {0, 0, 0x50, 0x49, 0x44, 0x56, 0x49, 0x44}};
}

class JoystickHandlerTest : public ::testing::Test {
  protected:
    // Must run before a handler enumerates, as that is when the input system is needed. The lambda
    // holds its own shared_ptr to the world, which therefore lives at least as long as the factory
    // stays installed.
    void SetUp() override {
        SetInputSystemFactory([world = world] { return world->CreateInputSystem(); });
    }
    // The factory is set outside the fixture and would otherwise carry this test's world into the
    // next test.
    void TearDown() override { SetInputSystemFactory(nullptr); }

    // The defaults describe a controller that gets listed, so a test passes axes or buttons only
    // when these should matter. A failed ASSERT leaves just this helper, not the calling test.
    void Add(std::uint32_t n, const char* name,
             std::vector<SimAxis> axes = {SimAxis::kX, SimAxis::kY}, int buttons = 4) {
        SimJoystickSpec spec;
        spec.name = name;
        spec.instanceGuid = Instance(n);
        spec.productGuid = Product(n);
        spec.axes = std::move(axes);
        spec.buttons = buttons;
        std::string error;
        ASSERT_TRUE(world->AddJoystick(spec, error)) << error;
    }

    // Reads through Count and GetByIndex, so it also shows the list order. Each index below Count
    // must give a joystick, since the result is used without a null check.
    std::vector<std::string> Names(const JoystickHandler& handler) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < handler.Count(); ++i) {
            names.push_back(handler.GetByIndex(static_cast<std::int32_t>(i))->GetName());
        }
        return names;
    }

    // Records a change as "from>to", for example "1>0". The listener captures the fixture, so it
    // must not be called once the fixture is gone; passing this as context lets
    // RemoveListeners(this) detach it.
    void WatchStatus(Joystick& joystick) {
        joystick.AddStatusListener(
            [this](Joystick::ListenerContext, std::int32_t from, std::int32_t to) {
                std::lock_guard<std::mutex> lock(myMutex);
                myStatusChanges.push_back(std::to_string(from) + ">" + std::to_string(to));
            },
            this);
    }
    std::vector<std::string> StatusChanges() {
        // The copy is made under the same lock the listener takes, so a change reported from
        // another thread cannot disturb the comparison.
        std::lock_guard<std::mutex> lock(myMutex);
        return myStatusChanges;
    }

    std::shared_ptr<SimInputWorld> world = SimInputWorld::Create();

  private:
    std::mutex myMutex;
    std::vector<std::string> myStatusChanges;
};

// The pedal has one axis and is left out. The jogdial is left out too, although it has the same
// axes and buttons as the first stick. Neither uses up an id: the pad is reported fourth but gets
// id 1.
TEST_F(JoystickHandlerTest, ListsSuitableControllersWithIdsInReportOrder) {
    Add(1, "Sim Stick 3D");
    Add(2, "One Axis Pedal", {SimAxis::kX});
    Add(3, "VELL K4630 Jogdial");
    Add(4, "Sim Pad", {SimAxis::kX, SimAxis::kY}, 0);
    JoystickHandler handler;
    ASSERT_EQ(handler.Enumerate(2, 0), 2u);
    EXPECT_EQ(Names(handler), (std::vector<std::string>{"Sim Stick 3D", "Sim Pad"}));
    Joystick* stick = handler.GetByIndex(0);
    Joystick* pad = handler.GetByIndex(1);
    EXPECT_EQ(stick->GetId(), 0);
    EXPECT_EQ(pad->GetId(), 1);
    EXPECT_EQ(stick->GetStatus(), kJoystickConnected);
    // The one hold is the handler's own.
    EXPECT_EQ(stick->HoldCount().load(), 1);

    EXPECT_EQ(handler.GetByIndex(-1), nullptr);
    EXPECT_EQ(handler.GetByIndex(2), nullptr);
    EXPECT_EQ(handler.GetById(1), pad);
    EXPECT_EQ(handler.GetById(5), nullptr);
    // Names match by case-sensitive prefix and the first match in list order wins: "Sim" fits both
    // joysticks and gives the stick, while "Sim P" fits only the pad. A text longer than the name
    // matches nothing.
    EXPECT_EQ(handler.GetByName("Sim"), stick);
    EXPECT_EQ(handler.GetByName("Sim P"), pad);
    EXPECT_EQ(handler.GetByName(""), stick);
    EXPECT_EQ(handler.GetByName("sim"), nullptr);
    EXPECT_EQ(handler.GetByName("Sim Pad and more"), nullptr);
    EXPECT_EQ(handler.GetByGuid(Instance(4)), pad);
    EXPECT_EQ(handler.GetByGuid(Instance(3)), nullptr);
    EXPECT_EQ(handler.GetByProductGuid(Product(1)), stick);
    EXPECT_EQ(handler.GetByProductGuid(Product(9)), nullptr);
}

TEST_F(JoystickHandlerTest, MinimumButtonsLeavesOutControllersWithFewer) {
    Add(1, "Sim Stick 3D");
    Add(4, "Sim Pad", {SimAxis::kX, SimAxis::kY}, 0);
    JoystickHandler handler;
    EXPECT_EQ(handler.Enumerate(2, 1), 1u);
    EXPECT_EQ(Names(handler), std::vector<std::string>{"Sim Stick 3D"});
}

TEST_F(JoystickHandlerTest, EnumeratingAgainWithNothingChangedChangesNothing) {
    Add(1, "A");
    Add(2, "B");
    JoystickHandler handler;
    ASSERT_EQ(handler.Enumerate(2, 0), 2u);
    // Watching starts after the first enumeration, so only changes caused by the second one are
    // recorded.
    WatchStatus(*handler.GetByIndex(0));
    WatchStatus(*handler.GetByIndex(1));
    EXPECT_EQ(handler.Enumerate(2, 0), 2u);
    EXPECT_EQ(Names(handler), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(handler.GetByIndex(0)->GetId(), 0);
    EXPECT_EQ(handler.GetByIndex(1)->GetId(), 1);
    EXPECT_TRUE(StatusChanges().empty());
}

// Ids are not reused. A, B and C get 0, 1 and 2; when B returns it is a new joystick, placed at
// the end of the list with id 3.
TEST_F(JoystickHandlerTest, UnheldControllerThatIsGoneIsRemovedAndComesBackWithANewId) {
    Add(1, "A");
    Add(2, "B");
    Add(3, "C");
    JoystickHandler handler;
    ASSERT_EQ(handler.Enumerate(2, 0), 3u);
    world->SetPlugged(Instance(2), false);
    EXPECT_EQ(handler.Enumerate(2, 0), 2u);
    EXPECT_EQ(Names(handler), (std::vector<std::string>{"A", "C"}));
    world->SetPlugged(Instance(2), true);
    EXPECT_EQ(handler.Enumerate(2, 0), 3u);
    EXPECT_EQ(Names(handler), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(handler.GetByName("B")->GetId(), 3);
}

TEST_F(JoystickHandlerTest, HeldControllerThatIsGoneStaysListedAndKeepsItsId) {
    Add(1, "A");
    Add(2, "B");
    JoystickHandler handler;
    ASSERT_EQ(handler.Enumerate(2, 0), 2u);
    Joystick* held = handler.GetByName("B");
    // This second hold is what keeps the joystick in the list, and the pointer valid, while its
    // controller is unplugged.
    HoldJoystick(*held);
    WatchStatus(*held);

    world->SetPlugged(Instance(2), false);
    // The count still includes the held joystick, so a caller learns of the loss from the status
    // change and not from the count.
    EXPECT_EQ(handler.Enumerate(2, 0), 2u);
    EXPECT_EQ(handler.GetByIndex(1), held);
    EXPECT_EQ(held->GetId(), 1);
    EXPECT_EQ(held->HoldCount().load(), 2);
    EXPECT_EQ(StatusChanges(), std::vector<std::string>{"1>0"});
    EXPECT_EQ(handler.Enumerate(2, 0), 2u);  // still gone: told only once
    EXPECT_EQ(StatusChanges(), std::vector<std::string>{"1>0"});

    world->SetPlugged(Instance(2), true);
    EXPECT_EQ(handler.Enumerate(2, 0), 2u);
    EXPECT_EQ(handler.GetByIndex(1), held);
    EXPECT_EQ(held->GetId(), 1);
    EXPECT_EQ(StatusChanges(), (std::vector<std::string>{"1>0", "0>1"}));
    // Detach the listener before giving the hold back, because the handler still holds the
    // joystick and it could go on reporting to the fixture.
    held->RemoveListeners(this);
    ReleaseJoystick(held);
}

// The handler gives back only its own hold when destroyed, taking the count from 2 to 1. The
// holder can go on using the joystick until it releases it.
TEST_F(JoystickHandlerTest, DestructionLeavesHeldJoysticksToTheirHolders) {
    Add(1, "A");
    Add(2, "B");
    Joystick* held = nullptr;
    {
        JoystickHandler handler;
        ASSERT_EQ(handler.Enumerate(2, 0), 2u);
        held = handler.GetByName("A");
        HoldJoystick(*held);
    }
    EXPECT_EQ(held->HoldCount().load(), 1);
    EXPECT_EQ(held->GetId(), 0);  // still running
    ReleaseJoystick(held);
}

TEST_F(JoystickHandlerTest, WithoutAnInputSystemNothingIsListedAndTheNextCallTriesAgain) {
    Add(1, "A");
    // A factory that returns null stands for an input system that cannot be created.
    SetInputSystemFactory([] { return std::unique_ptr<InputSystem>(); });
    testing::LogCapture capture;
    JoystickHandler handler;
    EXPECT_EQ(handler.Enumerate(2, 0), 0u);
    EXPECT_EQ(capture.Count(":E:Cannot initialize directx for joystick DirectInput8Create hr = "
                            "-2147467259"),
              1);
    // The same handler is used again, which shows that a failed start is not remembered: the next
    // Enumerate asks the factory anew.
    SetInputSystemFactory([world = world] { return world->CreateInputSystem(); });
    EXPECT_EQ(handler.Enumerate(2, 0), 1u);
}

}  // namespace
}  // namespace vjm
