/*
 * Runs the evdev input system from finding nodes to reading joystick state, with a temporary
 * folder in place of /dev/input and a scripted source in place of the kernel. A node takes part
 * only if its file is in the folder and a device is plugged into the source under the same path.
 * Every input system made by a test shares that source, so the test can queue events, unplug or
 * refuse a node while a device is in use. The last test uses the libevdev source on real paths
 * instead.
 */
#include "EvdevFixtures.h"
#include "devicelibs/InputSystem.h"
#include "devicelibs/evdev/EvdevInputSystem.h"
#include "devicelibs/evdev/JoystickFinder.h"
#include "devicelibs/evdev/JoystickLayout.h"
#include "devicelibs/evdev/LibevdevSource.h"
#include "devicelibs/evdev/ScriptedSource.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace vjm {
namespace {

using evdev::ScriptedRead;
namespace fixtures = evdev::fixtures;

// A folder of event nodes as /dev/input holds them: empty files, since the
// scripted source stands in for the kernel behind each name.
class EvdevInputSystemTest : public testing::Test {
  protected:
    // The names cover what the scan must sort out: event10 sorts before event2 as text but after
    // event3 as a number, and js0, event, eventx and mouse0 are not an event name followed by a
    // number.
    void SetUp() override {
        std::string pattern = testing::TempDir() + "evdev-XXXXXX";
        // mkdtemp replaces the X characters in the buffer itself, so the string must be writable
        // and holds the final path afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        myFolder = pattern;
        for (const char* name : {"event0", "event1", "event2", "event3", "event10", "js0", "event",
                                 "eventx", "mouse0"}) {
            std::ofstream(myFolder / name).put('\0');
        }
        mySource->Plug(Node("event0"), fixtures::UsbMouse());
        mySource->Plug(Node("event1"), fixtures::Extreme3dPro());
        mySource->Plug(Node("event2"), fixtures::UsbKeyboard());
        mySource->Plug(Node("event3"), fixtures::Xbox360Pad());
        // The node stays listed and plugged, but opening it fails with EACCES.
        mySource->RefuseOpen(Node("event3"), EACCES);
        mySource->Plug(Node("event10"), fixtures::Xbox360Pad());
        // A full joystick by its capabilities, so only its file name can keep it out of the
        // results.
        mySource->Plug(Node("js0"), fixtures::Extreme3dPro());
    }
    void TearDown() override { std::filesystem::remove_all(myFolder); }

    std::string Node(const char* name) const { return (myFolder / name).string(); }

    // The second path is the one whose existence tells the finder that udev is running. It is
    // never created here, which forces the folder scan.
    EvdevSettings Settings() const {
        return EvdevSettings{mySource, {myFolder.string(), (myFolder / "no-udev").string()}};
    }

    // Returning true asks for the next device; returning false would end the enumeration.
    std::vector<InputDeviceInstance> Enumerate(InputSystem& system) {
        std::vector<InputDeviceInstance> found;
        EXPECT_EQ(system.EnumDevices(kDeviceClassGameController, kEnumAttachedOnly,
                                     [&](const InputDeviceInstance& instance) {
                                         found.push_back(instance);
                                         return true;
                                     }),
                  S_OK);
        return found;
    }

    // Creates the first joystick found, which is the stick at event1 after SetUp. ASSERT macros
    // cannot be used in a function that returns a value, so a failure is recorded and a null
    // pointer returned, which callers check.
    std::unique_ptr<InputDevice> CreateStick() {
        auto system = CreateEvdevInputSystem(Settings());
        const std::vector<InputDeviceInstance> found = Enumerate(*system);
        std::unique_ptr<InputDevice> device;
        EXPECT_FALSE(found.empty());
        if (!found.empty()) {
            EXPECT_EQ(system->CreateDevice(found[0].instanceGuid, device), S_OK);
        }
        return device;  // outlives its input system
    }

    std::filesystem::path myFolder;
    std::shared_ptr<evdev::ScriptedSource> mySource = std::make_shared<evdev::ScriptedSource>();
};

// Counts the objects and sets each axis to -1000..1000 on the way. An axis is counted only if its
// range was accepted. SetAxisRange is called from inside the enumeration callback, so the device
// must allow calls into itself at that point.
void SetAllAxisRanges(InputDevice& device, int& axes, int& buttons, int& povs) {
    axes = buttons = povs = 0;
    device.EnumObjects(
        [&](const InputDeviceObject& object) {
            if (object.typeGuid == kGuidButton)
                ++buttons;
            if (object.typeGuid == kGuidPov)
                ++povs;
            if ((object.type & kObjectAxis) != 0 &&
                Succeeded(device.SetAxisRange(object.type, -1000, 1000))) {
                ++axes;
            }
            return true;
        },
        kObjectsAll);
}

TEST_F(EvdevInputSystemTest, ScanWithoutUdevFindsJoystickNodesInNumberOrderAndSkipsUnreadableOnes) {
    const evdev::JoystickFinder finder(mySource, Settings().finder);
    // event3 is reported as skipped with its error instead of vanishing, while mice, keyboards and
    // misnamed nodes are left out without an entry.
    const evdev::Discovery discovery = finder.FindAll();
    EXPECT_EQ(discovery.method, evdev::DiscoveryMethod::FolderScan);
    ASSERT_EQ(discovery.joysticks.size(), 2u);
    EXPECT_EQ(discovery.joysticks[0].node, Node("event1"));
    EXPECT_EQ(discovery.joysticks[1].node, Node("event10"));
    ASSERT_EQ(discovery.skipped.size(), 1u);
    EXPECT_EQ(discovery.skipped[0].node, Node("event3"));
    EXPECT_EQ(discovery.skipped[0].error, EACCES);

    auto system = CreateEvdevInputSystem(Settings());
    const std::vector<InputDeviceInstance> found = Enumerate(*system);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].instanceName, "Logitech Logitech Extreme 3D");
    EXPECT_EQ(found[1].instanceName, "Microsoft X-Box 360 pad");

    int calls = 0;
    // Two joysticks are attached, but the callback returns false on its first call, so there is no
    // second one.
    system->EnumDevices(kDeviceClassGameController, kEnumAttachedOnly,
                        [&](const InputDeviceInstance&) { return ++calls < 1; });
    EXPECT_EQ(calls, 1);
    system->EnumDevices(3, kEnumAttachedOnly,
                        [&](const InputDeviceInstance&) { return ++calls > 0; });
    EXPECT_EQ(calls, 1);  // keyboards are not listed

    // A folder that does not exist gives an empty result, not an error.
    const evdev::JoystickFinder missing(mySource, {Node("absent"), Node("no-udev")});
    EXPECT_TRUE(missing.FindAll().joysticks.empty());

    // With udev running the folder is not scanned: udev names the nodes.
    const evdev::JoystickFinder withUdev(mySource, {myFolder.string(), Node("event0")});
    const evdev::Discovery asked = withUdev.FindAll();
    EXPECT_EQ(asked.method, evdev::DiscoveryMethod::Udev);
    EXPECT_TRUE(asked.joysticks.empty());
}

// Each enumeration uses a new input system, so equal GUIDs must come from the device itself and
// not from anything remembered between runs.
TEST_F(EvdevInputSystemTest, GuidsAreStableAcrossRunsAndTellPortsAndTwinsApart) {
    const std::vector<InputDeviceInstance> first = Enumerate(*CreateEvdevInputSystem(Settings()));
    const std::vector<InputDeviceInstance> second = Enumerate(*CreateEvdevInputSystem(Settings()));
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(first[0].instanceGuid, second[0].instanceGuid);
    EXPECT_EQ(first[1].instanceGuid, second[1].instanceGuid);
    EXPECT_NE(first[0].instanceGuid, first[1].instanceGuid);
    // The first group is the product number followed by the vendor number: 0xc215 and 0x046d give
    // c215046d.
    EXPECT_EQ(GuidToString(first[0].productGuid), "c215046d-0000-0000-0000-504944564944");
    EXPECT_EQ(GuidToString(first[1].productGuid), "028e045e-0000-0000-0000-504944564944");

    // The same stick on another port, and a twin that the kernel reports identically.
    mySource->Plug(Node("event0"), fixtures::Extreme3dPro("usb-0000:00:14.0-7/input0"));
    mySource->Plug(Node("event2"), fixtures::Extreme3dPro());
    const std::vector<InputDeviceInstance> third = Enumerate(*CreateEvdevInputSystem(Settings()));
    // In node order these are the stick on the other port, the original stick, its twin and the
    // pad. The original keeps its GUID because it comes before the twin at event2.
    ASSERT_EQ(third.size(), 4u);
    EXPECT_EQ(third[1].instanceGuid, first[0].instanceGuid);  // event1 kept its GUID
    EXPECT_NE(third[0].instanceGuid, first[0].instanceGuid);
    EXPECT_NE(third[2].instanceGuid, first[0].instanceGuid);
    EXPECT_NE(third[2].instanceGuid, third[0].instanceGuid);
    // The port affects the instance GUID only.
    EXPECT_EQ(third[0].productGuid, first[0].productGuid);
}

TEST_F(EvdevInputSystemTest, DeviceReportsItsObjectsAndReadsScaledStateOnceAcquired) {
    std::unique_ptr<InputDevice> device = CreateStick();
    ASSERT_TRUE(device);
    int axes = 0, buttons = 0, povs = 0;
    SetAllAxisRanges(*device, axes, buttons, povs);
    EXPECT_EQ(axes, 4);  // X, Y, Rz, throttle
    EXPECT_EQ(buttons, 12);
    EXPECT_EQ(povs, 1);
    // Ranges are refused for a button, for an axis this stick does not have, and for two equal
    // ends.
    EXPECT_LT(device->SetAxisRange(MakeObjectType(kObjectPushButton, 0), -1000, 1000), 0);
    EXPECT_LT(device->SetAxisRange(MakeObjectType(kObjectAbsoluteAxis, evdev::kSlotZ), -1000, 1000),
              0);
    EXPECT_EQ(device->SetAxisRange(MakeObjectType(kObjectAbsoluteAxis, 0), 5, 5), E_INVALIDARG);

    InputDeviceInstance info;
    EXPECT_EQ(device->GetDeviceInfo(info), S_OK);
    EXPECT_EQ(info.instanceName, "Logitech Logitech Extreme 3D");
    EXPECT_EQ(device->SetDataFormat(InputDataFormat::kJoystickState), S_OK);
    EXPECT_EQ(
        device->SetCooperativeLevel(0x1234, kCooperativeBackground | kCooperativeNonExclusive),
        S_OK);
    EXPECT_EQ(device->RunControlPanel(kNoWindow, 0), E_FAIL);

    JoystickState state{};
    EXPECT_EQ(device->Poll(), kInputErrNotAcquired);
    EXPECT_EQ(device->GetDeviceState(state), kInputErrNotAcquired);
    EXPECT_EQ(device->Acquire(), S_OK);
    EXPECT_EQ(device->Acquire(), S_FALSE);
    // No Poll is needed first: acquiring loads the current values, already scaled with the ranges
    // set before it. The throttle's raw 0 is therefore -1000.
    EXPECT_EQ(device->GetDeviceState(state), S_OK);
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.y, 0);
    EXPECT_EQ(state.rz, 0);
    EXPECT_EQ(state.slider[0], -1000);
    EXPECT_EQ(state.pov[0], 0xFFFFFFFFu);

    // BTN_BASE6 is the last of twelve buttons and so number 11, and a hat x of 1 points right,
    // giving 9000. ABS_MT_SLOT is not part of the layout and must be ignored.
    mySource->Queue(
        Node("event1"),
        {ScriptedRead::Event(EV_ABS, ABS_X, 1023), ScriptedRead::Event(EV_ABS, ABS_Y, 0),
         ScriptedRead::Event(EV_ABS, ABS_HAT0X, 1), ScriptedRead::Event(EV_KEY, BTN_BASE6, 1),
         ScriptedRead::Event(EV_ABS, ABS_MT_SLOT, 3), ScriptedRead::Report()});
    EXPECT_EQ(device->Poll(), S_OK);
    EXPECT_EQ(device->GetDeviceState(state), S_OK);
    EXPECT_EQ(state.x, 1000);
    EXPECT_EQ(state.y, -1000);
    EXPECT_EQ(state.pov[0], 9000u);
    EXPECT_EQ(state.buttons[11], kButtonPressed);
    EXPECT_EQ(state.buttons[0], 0);
}

// Walks one device through loss, failed attempts to get it back and a return under another node.
TEST_F(EvdevInputSystemTest, GoneDeviceFailsPollAndStateUntilAcquireReopensIt) {
    std::unique_ptr<InputDevice> device = CreateStick();
    ASSERT_TRUE(device);
    int axes = 0, buttons = 0, povs = 0;
    SetAllAxisRanges(*device, axes, buttons, povs);
    ASSERT_EQ(device->Acquire(), S_OK);
    JoystickState state{};

    mySource->Unplug(Node("event1"));
    EXPECT_EQ(device->GetDeviceState(state), kInputErrInputLost);
    EXPECT_EQ(device->Poll(), kInputErrInputLost);
    EXPECT_EQ(device->Acquire(), kInputErrUnplugged);
    // A failed Acquire leaves the device lost; it does not fall back to the not acquired error.
    EXPECT_EQ(device->Poll(), kInputErrInputLost);

    // Back, but the node cannot be read by this user.
    mySource->Plug(Node("event1"), fixtures::Extreme3dPro());
    mySource->RefuseOpen(Node("event1"), EACCES);
    // A node that exists but may not be read gives a different error from one that is unplugged.
    EXPECT_EQ(device->Acquire(), E_ACCESSDENIED);

    // Replugged under another number, with the throttle pushed fully forward.
    mySource->Unplug(Node("event1"));
    // Error 0 lifts the refusal set above.
    mySource->RefuseOpen(Node("event1"), 0);
    // The folder scan needs the file as well as the plugged device to find the new node.
    std::ofstream(myFolder / "event7").put('\0');
    evdev::DeviceCapabilities replugged = fixtures::Extreme3dPro();
    // No event is queued for this, so the value can reach the state only by being read when the
    // node is opened.
    replugged.absoluteAxes[ABS_THROTTLE].value = 255;
    mySource->Plug(Node("event7"), replugged);
    // The device is found again by its identity, which is unchanged because name, ids and port are
    // the same, and not by its old node name.
    EXPECT_EQ(device->Acquire(), S_OK);
    EXPECT_EQ(device->Poll(), S_OK);
    EXPECT_EQ(device->GetDeviceState(state), S_OK);
    EXPECT_EQ(state.slider[0], 1000);  // the range set before the loss still holds

    mySource->Queue(Node("event7"),
                    {ScriptedRead::Event(EV_ABS, ABS_X, 0), ScriptedRead::Report()});
    EXPECT_EQ(device->Poll(), S_OK);
    EXPECT_EQ(device->GetDeviceState(state), S_OK);
    EXPECT_EQ(state.x, -1000);
}

TEST_F(EvdevInputSystemTest, CreateDeviceFindsAttachedJoysticksAndRefusesUnknownGuids) {
    // at() throws on an empty list, so a failed enumeration ends the test instead of reading past
    // the end.
    const Guid stick = Enumerate(*CreateEvdevInputSystem(Settings())).at(0).instanceGuid;
    auto system = CreateEvdevInputSystem(Settings());
    std::unique_ptr<InputDevice> device;
    EXPECT_EQ(system->CreateDevice(stick, device), S_OK);  // without an enumeration first
    ASSERT_TRUE(device);
    EXPECT_EQ(system->CreateDevice(Guid{1, 2, 3, {}}, device), kInputErrDeviceNotRegistered);
    // A failed call clears the pointer, even though it held a working device before.
    EXPECT_FALSE(device);
}

// One thread polls and reacquires while the other changes ranges, queues events and plugs the node
// again. Values are not compared, since the order of the calls is open; what counts is that all
// calls return and the device is usable at the end.
TEST_F(EvdevInputSystemTest, PollThreadAndConfiguringThreadsMayCallAtOnce) {
    std::unique_ptr<InputDevice> device = CreateStick();
    ASSERT_TRUE(device);
    ASSERT_EQ(device->Acquire(), S_OK);
    constexpr int kRounds = 200;
    // There must be no ASSERT between here and the join: its early return would destroy a running
    // std::thread, which terminates the program.
    std::thread poller([&] {
        JoystickState state{};
        for (int i = 0; i < 20 * kRounds; ++i) {
            if (Failed(device->Poll()) || Failed(device->GetDeviceState(state)))
                device->Acquire();
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        mySource->Queue(Node("event1"),
                        {ScriptedRead::Event(EV_ABS, ABS_X, i % 1024), ScriptedRead::Report()});
        // Plugging the node again under an open device exercises the poller's path back through
        // Acquire.
        if (i % 10 == 0)
            mySource->Plug(Node("event1"), fixtures::Extreme3dPro());
        device->SetAxisRange(MakeObjectType(kObjectAbsoluteAxis, 0), -1000 - i, 1000);
        InputDeviceInstance info;
        device->GetDeviceInfo(info);
        device->RunControlPanel(kNoWindow, 0);
    }
    poller.join();
    // The poller may finish before the last plug, so one more Acquire may be needed here. Both
    // S_OK and S_FALSE are accepted.
    if (Failed(device->Poll())) {
        EXPECT_GE(device->Acquire(), 0);
    }
    JoystickState state{};
    EXPECT_EQ(device->GetDeviceState(state), S_OK);
}

// Uses real paths, so it needs no input device on the machine. /dev/null and a folder exist but
// are not event nodes, and the error differs by kind, so only a nonzero value is required.
TEST(EvdevLibevdevSourceTest, RefusesMissingNodesAndFilesThatAreNotEventDevices) {
    evdev::LibevdevSource source;
    int error = 0;
    EXPECT_FALSE(source.Open(testing::TempDir() + "no-such-event-node", error));
    EXPECT_EQ(error, ENOENT);
    for (const std::string& node : {std::string("/dev/null"), testing::TempDir()}) {
        // Cleared for each path, so that an error left from the call before cannot pass the check.
        error = 0;
        EXPECT_FALSE(source.Open(node, error)) << node;
        EXPECT_NE(error, 0) << node;
    }
}

}  // namespace
}  // namespace vjm
