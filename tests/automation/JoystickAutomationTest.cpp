// The joystick automation classes over simulated controllers.
#include <gtest/gtest.h>

#include <dirent.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EventRecorder.h"
#include "VariantPrinter.h"
#include "automation/CVellJoystick.h"
#include "camera/CameraSimulator.h"
#include "devicelibs/sim/SimInputWorld.h"
#include "joystick/Joystick.h"
#include "platform/Event.h"
#include "platform/Guid.h"
#include "vjm/VellJoystickModule.h"

namespace vjm {
namespace {

using automation::CVellJoystick;
using testing::EventRecorder;

// Lower case without braces is the form in which the Guid property is expected to return it. The
// lookup rows in Script also try it in upper case, which is found, and in braces, which is not.
constexpr const char* kInstanceText = "6f1d2b61-d5a0-11cf-bfc7-444553540000";
constexpr const char* kProductText = "c21d046d-0000-0000-0000-504944564944";
// Parsed before the tests run, and the result is dereferenced unchecked, so the text above has to
// remain a well-formed guid.
const Guid kInstance = *GuidFromString(kInstanceText);

// Linux lists each thread of the process as an entry in this directory. The names starting with a
// dot are the directory's own entries and are skipped. If the directory cannot be opened the
// answer is 0.
int LiveThreads() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.')
                ++count;
        closedir(tasks);
    }
    return count;
}

// Gives access to what the interface does not offer, such as OnButton, OnMove, OnError and Device.
// The cast is unchecked, so the pointer must come from the real module and not from a fake.
CVellJoystick& Impl(IVellJoystick* joystick) {
    return *static_cast<CVellJoystick*>(joystick);
}

// Compares the last number of the event, the new status. The comma is part of the comparison, so
// "StatusChange(0,3,17)" does not pass for status 7.
bool IsStatus(const std::string& event, int newStatus) {
    return event.starts_with("StatusChange(") &&
           event.ends_with("," + std::to_string(newStatus) + ")");
}

// Gives each test its own simulated world with one stick of three axes and four buttons, and a
// handler created through the module's public entry point.
class JoystickAutomationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SimJoystickSpec spec;
        spec.name = "Sim Stick 3D";
        spec.instanceGuid = kInstance;
        spec.productGuid = *GuidFromString(kProductText);
        spec.axes = {SimAxis::kX, SimAxis::kY, SimAxis::kZ};
        spec.buttons = 4;
        std::string error;
        ASSERT_TRUE(world->AddJoystick(spec, error)) << error;
        // The factory is global to the process, so it has to be in place before the handler is
        // created. The lambda captures its own shared pointer to the world and does not depend on
        // the fixture's member.
        SetInputSystemFactory([world = world] { return world->CreateInputSystem(); });
        ASSERT_EQ(CreateInstance("VellJoystickModule.VellJoystickHandler", handler), S_OK);
    }
    // Takes the global factory away again so that a later test cannot reach this world through it.
    // The handler is still alive here and goes with the fixture's members.
    void TearDown() override { SetInputSystemFactory(nullptr); }

    // Each call creates a new hold on the one simulated stick. Two calls give two automation
    // objects that can be closed separately, which the tests on closing rely on.
    ComPtr<IVellJoystick> FirstJoystick() {
        std::int32_t count = 0;
        EXPECT_EQ(handler->EnumerateJoysticks(&count), S_OK);
        ComPtr<IVellJoystick> joystick;
        EXPECT_EQ(handler->GetJoystick(0, joystick.Put()), S_OK);
        return joystick;
    }

    // The cookie is dropped, so the tests never disconnect a sink; it stays connected while they
    // go on using the joystick. The shared vector, when given, collects the events of several
    // sinks in one order.
    static ComPtr<EventRecorder> Connect(IVellJoystick* joystick, std::string name = "",
                                         std::vector<std::string>* shared = nullptr) {
        ComPtr<EventRecorder> sink(new EventRecorder(std::move(name), shared));
        std::uint32_t cookie = 0;
        EXPECT_EQ(Advise(joystick, _IVellJoystickEvents::kIid, sink.Get(), &cookie), S_OK);
        return sink;
    }

    // Activates with a short poll interval and waits until the stick is read.
    static void ActivateAndWaitUntilAcquired(IVellJoystick* joystick, EventRecorder& sink) {
        // The sink must already be connected, because the wait below looks for its recorded status
        // change. A failed ASSERT in this helper leaves only the helper; the calling test
        // continues.
        ASSERT_EQ(joystick->put_PollInterval(2), S_OK);
        ASSERT_EQ(joystick->Activate(), S_OK);
        ASSERT_TRUE(sink.WaitFor([](const std::string& e) { return IsStatus(e, 7); }));
    }

    // Declared before the handler, so it is destroyed after it.
    std::shared_ptr<SimInputWorld> world = SimInputWorld::Create();
    ComPtr<IVellJoystickHandler> handler;
};

// ---- Late binding of every member on the real objects ----------------------------

enum class On { kHandler, kJoystick };

// One late-bound call and what it must do. The target, name, dispatch id and flags say how to
// call; the optional fields at the end are checked only when a row fills them.
struct Step {
    On on;
    const char* name;
    DISPID dispId;
    std::uint16_t flags;
    std::vector<Variant> args;
    HRESULT expected;
    // Variant() here demands an empty result, whereas {} or nothing leaves the result unchecked.
    std::optional<Variant> result = {};  // compared when given
    // Compared as a whole vector, so inputs have to be listed too and must come back unchanged.
    std::vector<Variant> outs = {};      // the arguments afterwards, when given
    // False is more than a missing object: the result must still be of type VT_DISPATCH, holding a
    // null pointer.
    std::optional<bool> object = {};     // the result holds an object (true) or none (false)
};

constexpr std::uint16_t M = DISPATCH_METHOD;
constexpr std::uint16_t G = DISPATCH_PROPERTYGET;
constexpr std::uint16_t P = DISPATCH_PROPERTYPUT;
const Variant E;  // an out argument

// Arguments of SetConfiguration for an axis, and what GetConfiguration reads back.
std::vector<Variant> Configuration(std::int32_t axis, std::int32_t deadzone, float curveCoeff,
                                   Variant inverted) {
    // The seven arguments in the order of the member. Axis, deadzone, curve coefficient and
    // inversion vary between rows; the other three are fixed. The inversion is a Variant so that a
    // row can pass a raw 1 as well as a proper true.
    return {Variant(axis), Variant(deadzone),   Variant(20),        Variant(3),
            Variant(2.0f), Variant(curveCoeff), std::move(inverted)};
}
// Repeats the values that the rows for axis 1 write, so a matching comparison shows that the whole
// configuration was stored. The fractions used, 0.25 and 2.0, are exact in binary and can be
// compared for equality.
std::vector<Variant> ReadBack(bool inverted) {
    return Configuration(1, 10, 0.25f, Variant::FromBool(inverted));
}
// The axis and six empty places for the call to fill. When the call is refused, as for axis 3, the
// same vector is expected back, still empty.
std::vector<Variant> Query(std::int32_t axis) {
    return {Variant(axis), E, E, E, E, E, E};
}

// The rows run in order against one handler and one joystick, and later rows read what earlier
// ones wrote. The lookup of id "7" stands before the row that sets the id to 7, and the rows after
// Close depend on the object being closed. Insert new rows with that in mind.
std::vector<Step> Script() {
    const std::string upper = [] {
        std::string text = kInstanceText;
        // The detour through unsigned char is required because toupper is undefined for negative
        // values other than EOF, and a plain char may be negative.
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }();
    const std::string braced = "{" + std::string(kInstanceText) + "}";
    // A raw 1 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE. The row that writes it
    // expects to read back false.
    const Variant one = Variant::FromVariantBool(1);
    const Variant yes = Variant::FromBool(true);
    // What axis 0 reports before anything is written to it, so its row has to come before the
    // SetConfiguration rows for that axis. The leading 0 is the axis argument itself.
    const std::vector<Variant> xDefaults = {Variant(0),
                                            Variant(25),
                                            Variant(50),
                                            Variant(1),
                                            Variant(1.0f),
                                            Variant(0.5f),
                                            Variant::FromBool(false)};
    // The SetConfiguration rows below mark the limits: a deadzone of 10000 is accepted and 10001
    // refused, a curve coefficient of 100 is accepted and -0.1 refused, and axis 3 is refused
    // because three axes are numbered 0 to 2.
    const auto handler = On::kHandler;
    const auto stick = On::kJoystick;
    // clang-format off
    return {
        {handler, "EnumerateJoysticks", 1, M, {}, S_OK, Variant(1)},
        {handler, "GetJoystick", 2, M, {Variant(0)}, S_OK, {}, {}, true},
        {handler, "GetJoystick", 2, M, {Variant(1)}, S_FALSE, {}, {}, false},
        {handler, "GetJoystickById", 3, M, {Variant(0)}, S_OK, {}, {}, true},
        {handler, "GetJoystickById", 3, M, {Variant("7")}, S_FALSE, {}, {}, false},
        {handler, "GetJoystickByName", 4, M, {Variant("Sim")}, S_OK, {}, {}, true},
        {handler, "GetJoystickByName", 4, M, {Variant("")}, S_OK, {}, {}, true},
        {handler, "GetJoystickByName", 4, M, {Variant("sim")}, S_FALSE, {}, {}, false},
        {handler, "GetJoystickByGuid", 5, M, {Variant(kInstanceText)}, S_OK, {}, {}, true},
        {handler, "GetJoystickByGuid", 5, M, {Variant(upper)}, S_OK, {}, {}, true},
        {handler, "GetJoystickByGuid", 5, M, {Variant(braced)}, S_FALSE, {}, {}, false},
        {handler, "GetJoystickByGuid", 5, M, {Variant(kProductText)}, S_FALSE, {}, {}, false},
        {handler, "GetJoystickByProductGuid", 6, M, {Variant(kProductText)}, S_OK, {}, {}, true},
        {stick, "Id", 1, G, {}, S_OK, Variant(0)},
        {stick, "Id", 1, P, {Variant(7)}, S_OK, Variant()},
        {stick, "Id", 1, G, {}, S_OK, Variant(7)},
        {stick, "Status", 2, G, {}, S_OK, Variant(JOYSTICK_CONNECTED)},
        {stick, "NbrAxes", 3, G, {}, S_OK, Variant(3)},
        {stick, "NbrButtons", 4, G, {}, S_OK, Variant(4)},
        {stick, "Name", 5, G, {}, S_OK, Variant("Sim Stick 3D")},
        {stick, "NetworkTimeout", 6, G, {}, S_OK, Variant(5000)},
        {stick, "NetworkTimeout", 6, P, {Variant("2000")}, S_OK},
        {stick, "NetworkTimeout", 6, G, {}, S_OK, Variant(2000)},
        {stick, "PollInterval", 7, G, {}, S_OK, Variant(30)},
        {stick, "PollInterval", 7, P, {Variant(5)}, S_OK},
        {stick, "PollInterval", 7, G, {}, S_OK, Variant(5)},
        {stick, "PTZControlURL", 8, G, {}, S_OK, Variant("")},
        {stick, "PTZControlURL", 8, P, {Variant("http://camera/ptz")}, S_OK},
        {stick, "PTZControlURL", 8, G, {}, S_OK, Variant("http://camera/ptz")},
        {stick, "Username", 9, P, {Variant("operator")}, S_OK},
        {stick, "Username", 9, G, {}, S_OK, Variant("operator")},
        {stick, "Password", 10, P, {Variant("secret")}, S_OK},
        {stick, "Password", 10, G, {}, S_OK, Variant("secret")},
        {stick, "Guid", 11, G, {}, S_OK, Variant(kInstanceText)},
        {stick, "ProductGuid", 12, G, {}, S_OK, Variant(kProductText)},
        {stick, "GetConfiguration", 15, M, Query(0), S_OK, Variant(), xDefaults},
        // Only VARIANT_TRUE counts as inverted; what is read back can be written back.
        {stick, "SetConfiguration", 16, M, Configuration(1, 10, 0.25f, one), S_OK},
        {stick, "GetConfiguration", 15, M, Query(1), S_OK, Variant(), ReadBack(false)},
        {stick, "SetConfiguration", 16, M, Configuration(1, 10, 0.25f, yes), S_OK},
        {stick, "GetConfiguration", 15, M, Query(1), S_OK, Variant(), ReadBack(true)},
        {stick, "SetConfiguration", 16, M, ReadBack(true), S_OK},
        {stick, "SetConfiguration", 16, M, Configuration(0, 10001, 0.5f, one), E_INVALIDARG},
        {stick, "SetConfiguration", 16, M, Configuration(0, 10, -0.1f, one), E_INVALIDARG},
        {stick, "SetConfiguration", 16, M, Configuration(0, 10000, 100.0f, one), S_OK},
        {stick, "SetConfiguration", 16, M, Configuration(3, 10, 0.5f, one), E_INVALIDARG},
        {stick, "GetConfiguration", 15, M, Query(3), E_INVALIDARG, {}, Query(3)},
        {stick, "MapAxis", 17, M, {Variant(0), Variant(1)}, S_OK},
        {stick, "MapAxis", 17, M, {Variant(0), Variant(3)}, E_INVALIDARG},
        {stick, "SetParent", 18, M, {Variant(std::int64_t{4660}), one}, S_OK},
        {stick, "Activate", 13, M, {}, S_OK},
        {stick, "DeActivate", 14, M, {}, S_OK},
        {stick, "RunControlPanel", 20, M, {Variant(std::int64_t{0})}, S_OK},
        {stick, "SetProxy", 21, M, {Variant("proxy:3128"), Variant("u"), Variant("p")}, S_OK},
        {stick, "Close", 19, M, {}, S_OK},
        {stick, "PollInterval", 7, G, {}, E_ACCESSDENIED},
        {stick, "Close", 19, M, {}, S_OK},
    };
    // clang-format on
}

// Runs the same script twice, once with the listed dispatch ids and once with ids looked up by
// name. Each run has a new fixture, so the script starts from default settings both times.
class JoystickDispatchTest : public JoystickAutomationTest,
                             public ::testing::WithParamInterface<bool> {};

TEST_P(JoystickDispatchTest, EveryMember) {
    const bool byName = GetParam();
    {
        ComPtr<IVellJoystick> joystick = FirstJoystick();
        ASSERT_TRUE(joystick);
        for (const Step& step : Script()) {
            SCOPED_TRACE(step.name);
            // The cast gives both branches a common type; the two interface pointers would not
            // convert to each other.
            IDispatch* target =
                step.on == On::kHandler ? static_cast<IDispatch*>(handler.Get()) : joystick.Get();
            DISPID id = step.dispId;
            if (byName) {
                const std::string_view name = step.name;
                // The id found by name replaces the listed one in the Invoke below and has to
                // equal it. A mismatch ends the test here, since calling some other member would
                // only confuse the later rows.
                ASSERT_EQ(target->GetIDsOfNames(&name, 1, &id), S_OK);
                ASSERT_EQ(id, step.dispId);
            }
            // Invoke writes out values into its arguments, so it gets a copy and the row keeps its
            // originals.
            std::vector<Variant> args = step.args;
            Variant result;
            // Checked without ending the test, so a wrong answer in one row does not hide the
            // results of the next ones.
            EXPECT_EQ(target->Invoke(id, step.flags, args, &result, nullptr), step.expected);
            if (step.result) {
                EXPECT_EQ(result, *step.result);
            }
            if (!step.outs.empty()) {
                EXPECT_EQ(args, step.outs);
            }
            if (step.object) {
                EXPECT_EQ(result.Type(), VT_DISPATCH);
                EXPECT_EQ(result.Object() != nullptr, *step.object);
            }
        }
    }
}

TEST_F(JoystickAutomationTest, TextGettersCutAtTheirBuffersWithoutSplittingACharacter) {
    ComPtr<IVellJoystick> joystick = FirstJoystick();
    // 14 bytes of address and 1100 more make 1114. The setter accepts them all, and the getter
    // returns the first 1023.
    const std::string url = "http://camera/" + std::string(1100, 'u');
    ASSERT_EQ(joystick->put_PTZControlURL(url), S_OK);
    std::string read;
    ASSERT_EQ(joystick->get_PTZControlURL(&read), S_OK);
    EXPECT_EQ(read, url.substr(0, 1023));

    // 510 ASCII bytes and a two-byte character: the cut at 511 would leave half of it.
    const std::string user = std::string(510, 'a') + "\xC3\xA9" + "zz";
    ASSERT_EQ(joystick->put_Username(user), S_OK);
    ASSERT_EQ(joystick->get_Username(&read), S_OK);
    EXPECT_EQ(read, std::string(510, 'a'));
    // With one-byte characters only, the cut falls at the full 511. The user name above came back
    // one byte shorter purely because of its split character.
    ASSERT_EQ(joystick->put_Password(std::string(600, 'p')), S_OK);
    ASSERT_EQ(joystick->get_Password(&read), S_OK);
    EXPECT_EQ(read, std::string(511, 'p'));
}

INSTANTIATE_TEST_SUITE_P(ByDispIdAndByName, JoystickDispatchTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Replaces the numeric suffix of the two test names with a readable
                             // one.
                             return info.param ? "ByName" : "ByDispId";
                         });

// ---- Events ---------------------------------------------------------------------

TEST_F(JoystickAutomationTest, ButtonsMovesAndStatusChangesReachTheSink) {
    ComPtr<IVellJoystick> joystick = FirstJoystick();
    ComPtr<EventRecorder> sink = Connect(joystick.Get());
    ActivateAndWaitUntilAcquired(joystick.Get(), *sink);

    // Press and release are each awaited before the next change, so the test does not depend on
    // two quick changes both being noticed.
    world->SetButton(kInstance, 2, true);
    ASSERT_TRUE(sink->WaitFor("ButtonDown(0,2)"));
    world->SetButton(kInstance, 2, false);
    ASSERT_TRUE(sink->WaitFor("ButtonUp(0,2)"));
    // Only a nonzero x is asked for, because the exact value depends on how the axis is
    // configured. The second prefix rejects moves whose x is 0.
    world->SetAxis(kInstance, SimAxis::kX, 800);
    ASSERT_TRUE(sink->WaitFor([](const std::string& e) {
        return e.starts_with("JoystickMove(0,") && !e.starts_with("JoystickMove(0,0,");
    }));

    // An id set through the property is carried by the following events.
    ASSERT_EQ(joystick->put_Id(9), S_OK);
    std::int32_t id = 0;
    ASSERT_EQ(joystick->get_Id(&id), S_OK);
    ASSERT_EQ(id, 9);
    world->SetButton(kInstance, 1, true);
    ASSERT_TRUE(sink->WaitFor("ButtonDown(9,1)"));

    // Unplugged and enumerated: still listed (this object holds it), no longer
    // connected; plugged in and enumerated: connected again under the same id.
    const auto connected = [](bool expected) {
        // Takes the number after the last comma: for "StatusChange(9,7,6)" it parses "6)", and
        // stoi stops at the bracket. The prefix is tested first, so other events never reach stoi.
        // The inner lambda copies the flag because it outlives the call that made it.
        return [expected](const std::string& e) {
            return e.starts_with("StatusChange(9,") &&
                   ((std::stoi(e.substr(e.rfind(',') + 1)) & JOYSTICK_CONNECTED) != 0) == expected;
        };
    };
    world->SetPlugged(kInstance, false);
    std::size_t from = sink->Count();
    std::int32_t count = 0;
    ASSERT_EQ(handler->EnumerateJoysticks(&count), S_OK);
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(sink->WaitFor(connected(false), from));
    world->SetPlugged(kInstance, true);
    // Moves the starting position on, so a status recorded while the stick was being unplugged
    // cannot satisfy this wait.
    from = sink->Count();
    ASSERT_EQ(handler->EnumerateJoysticks(&count), S_OK);
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(sink->WaitFor(connected(true), from));
    ASSERT_EQ(joystick->get_Id(&id), S_OK);
    EXPECT_EQ(id, 9);
}

// One failure as the joystick reports it and the event text it should become. The detail in info
// shows up only in the failed-send row; the row with "ignored" expects it to be left out.
struct ErrorCase {
    HRESULT code;
    const char* info;
    const char* text;
    bool deactivates;
};

const ErrorCase kErrors[] = {
    {JOYSTICK_E_FAILED_ACTIVATE, "", "Unable to activate joystick", false},
    {JOYSTICK_E_FAILED_DEACTIVATE, "", "Unable to deactivate joystick", false},
    {JOYSTICK_E_FAILED_SEND, "HTTP 503 Service Unavailable",
     "Unable to send command to camera: HTTP 503 Service Unavailable", false},
    {JOYSTICK_E_FAILED_SET_PROPERTY, "", "Unable to set property", false},
    {JOYSTICK_E_FAILED_SET_CONFIGURATION, "", "Unable to set configuration", false},
    {JOYSTICK_E_FAILED_SET_COOPERATIVELEVEL, "", "Unable to set parent window", false},
    {JOYSTICK_E_FAILED_REQUEST, "", "Unknown error", true},
    {JOYSTICK_E_INTERNAL, "ignored", "Unexpected internal error", true},
    {E_FAIL, "", "Unknown error", true},
};

// All rounds share one joystick, and each starts by activating it again, because an unexpected
// code in the previous round has stopped the device.
TEST_F(JoystickAutomationTest, ErrorsCarryTheirTextAndStopTheDeviceWhenUnexpected) {
    ComPtr<IVellJoystick> joystick = FirstJoystick();
    for (const ErrorCase& c : kErrors) {
        SCOPED_TRACE(c.text);
        // A new recorder per round starts empty, so the waits cannot be satisfied by the status
        // changes or errors of an earlier round.
        ComPtr<EventRecorder> sink = Connect(joystick.Get());  // sees this round only
        ActivateAndWaitUntilAcquired(joystick.Get(), *sink);
        // The joystick's own thread calls this when a command fails.
        ASSERT_EQ(Impl(joystick.Get()).OnError(c.code, c.info), S_OK);
        // The code appears as a signed decimal, so E_FAIL reads as -2147467259.
        ASSERT_TRUE(sink->WaitFor("Error(0," + std::to_string(c.code) + "," + c.text + ")"));
        // A status read is answered after any deactivation posted before the event.
        std::int32_t status = 0;
        ASSERT_EQ(joystick->get_Status(&status), S_OK);
        EXPECT_EQ((status & JOYSTICK_ACTIVE) == 0, c.deactivates) << status;
        // Stops the device after the codes that leave it running. The result is not checked, since
        // after an unexpected code the device has been stopped already.
        joystick->DeActivate();
        // The next round may start only when the device is really stopped. The wait searches the
        // recorder from its beginning, so a stop that was recorded earlier also counts.
        ASSERT_TRUE(sink->WaitFor([](const std::string& e) {
            return e.starts_with("StatusChange(") &&
                   (std::stoi(e.substr(e.rfind(',') + 1)) & JOYSTICK_ACTIVE) == 0;
        }));
    }
}

TEST_F(JoystickAutomationTest, AFailedSendArrivesWithTheSendersDescription) {
    CameraSimulatorOptions options;
    options.failEvery = 1;  // every request gets a 404 page titled "404 Not Found"
    CameraSimulator camera(std::move(options));
    ASSERT_EQ(camera.Start(), S_OK);
    ComPtr<IVellJoystick> joystick = FirstJoystick();
    ComPtr<EventRecorder> sink = Connect(joystick.Get());
    ASSERT_EQ(joystick->put_PTZControlURL(camera.BaseUrl() + "/axis-cgi/com/ptz.cgi"), S_OK);
    ActivateAndWaitUntilAcquired(joystick.Get(), *sink);
    // The movement makes the joystick send a command, which the camera refuses. Unlike the table
    // test above, this one never calls OnError itself, so the description has to travel the whole
    // way from the HTTP answer to the sink.
    world->SetAxis(kInstance, SimAxis::kX, 1000);
    // The sender describes a failed request by the error page's title, in lower case.
    ASSERT_TRUE(
        sink->WaitFor("Error(0,-2147220477,Unable to send command to camera: 404 not found)"))
        << ::testing::PrintToString(sink->Events());
    ASSERT_EQ(joystick->Close(), S_OK);
    camera.Stop();
}

TEST_F(JoystickAutomationTest, TwoSinksInConnectionOrderPastAFailingFirst) {
    ComPtr<IVellJoystick> joystick = FirstJoystick();
    std::vector<std::string> order;
    ComPtr<EventRecorder> first = Connect(joystick.Get(), "first", &order);
    ComPtr<EventRecorder> second = Connect(joystick.Get(), "second", &order);
    // A failing answer from one sink must not keep the event from the next.
    first->SetAnswer(E_FAIL);
    // Called directly on the automation object, so the device need not be activated. The second
    // argument is 1 for a press and 0 for a release.
    ASSERT_EQ(Impl(joystick.Get()).OnButton(3, 1), S_OK);
    ASSERT_EQ(Impl(joystick.Get()).OnButton(3, 0), S_OK);
    // This is the last of the four expected entries, so once it has been seen the shared vector is
    // complete and can be read without a lock.
    ASSERT_TRUE(second->WaitFor("ButtonUp(0,3)"));
    EXPECT_EQ(order, (std::vector<std::string>{"first:ButtonDown(0,3)", "second:ButtonDown(0,3)",
                                               "first:ButtonUp(0,3)", "second:ButtonUp(0,3)"}));
}

// Closes the joystick object from inside its first event.
class ClosingSink final : public EventRecorder {
  public:
    // Takes a plain pointer because the joystick object holds its sinks; a counted pointer here
    // would make the two hold each other.
    ClosingSink(IVellJoystick* joystick, std::vector<std::string>* order)
        : EventRecorder("closing", order), myJoystick(joystick) {}
    // Closes before it records, so that a test that saw the record may let go of the
    // object (which the sink does not hold).
    HRESULT ButtonDown(std::int32_t id, std::int32_t button) override {
        // This runs on the thread that is delivering the event, so Close must return without
        // waiting for that delivery to finish.
        myJoystick->Close();
        return EventRecorder::ButtonDown(id, button);
    }

  private:
    IVellJoystick* myJoystick;
};

TEST_F(JoystickAutomationTest, ACloseInsideAnEventEndsThatEventToo) {
    ComPtr<IVellJoystick> joystick = FirstJoystick();
    std::vector<std::string> order;
    ComPtr<ClosingSink> closing(new ClosingSink(joystick.Get(), &order));
    std::uint32_t cookie = 0;
    ASSERT_EQ(Advise(joystick.Get(), _IVellJoystickEvents::kIid, closing.Get(), &cookie), S_OK);
    // Connected second, so its turn for the same event comes after the first sink has closed the
    // object. It must then be passed over, and its name must not appear in the shared order.
    ComPtr<EventRecorder> later = Connect(joystick.Get(), "later", &order);
    ASSERT_EQ(Impl(joystick.Get()).OnButton(3, 1), S_OK);
    ASSERT_TRUE(closing->WaitFor("ButtonDown(0,3)"));
    joystick.Reset();  // waits for the event thread, which leaves after the event
    EXPECT_EQ(order, std::vector<std::string>{"closing:ButtonDown(0,3)"});
}

// Holds the event thread inside the first move while more moves and presses pile up. Waiting moves
// may be replaced by newer ones, but each press has to arrive, and in order.
TEST_F(JoystickAutomationTest, ASlowSinkGetsTheNewestPositionAndEveryButton) {
    ComPtr<IVellJoystick> joystick = FirstJoystick();
    ComPtr<EventRecorder> sink = Connect(joystick.Get());
    CVellJoystick& automation = Impl(joystick.Get());
    sink->CloseGate();
    ASSERT_EQ(automation.OnMove(1, 0, 0), S_OK);
    // Without this wait the following moves could be delivered one by one before the thread
    // reaches the gate, and nothing would pile up.
    ASSERT_TRUE(sink->WaitUntilHeld());
    constexpr int kMoves = 50;
    // These calls have to return while the event thread is held. At 10, 20, 30, 40 and 50 a press
    // of button 1 to 5 follows the move, so the last move, (50,-50,0), is older than the last
    // press.
    for (int i = 2; i <= kMoves; ++i) {
        ASSERT_EQ(automation.OnMove(i, -i, 0), S_OK);
        if (i % 10 == 0) {
            ASSERT_EQ(automation.OnButton(i / 10, 1), S_OK);
        }
    }
    sink->OpenGate();
    // The -50 is written out, so it has to change together with kMoves.
    const std::string newest = "JoystickMove(0," + std::to_string(kMoves) + ",-50,0)";
    ASSERT_TRUE(sink->WaitFor(newest));
    ASSERT_TRUE(sink->WaitFor("ButtonDown(0,5)"));

    int moves = 0;
    std::vector<std::string> buttons;
    for (const std::string& e : sink->Events()) {
        if (e.starts_with("JoystickMove"))
            ++moves;
        if (e.starts_with("ButtonDown"))
            buttons.push_back(e);
    }
    // Of the 50 positions reported, at least one must have been replaced by a newer one before
    // delivery.
    EXPECT_LT(moves, kMoves);
    EXPECT_EQ(buttons,
              (std::vector<std::string>{"ButtonDown(0,1)", "ButtonDown(0,2)", "ButtonDown(0,3)",
                                        "ButtonDown(0,4)", "ButtonDown(0,5)"}));
    EXPECT_EQ(sink->Events().back(), "ButtonDown(0,5)") << "the move is older than the buttons";
}

// ---- Close and the life of the objects -------------------------------------------

TEST_F(JoystickAutomationTest, AfterCloseNothingIsFiredAndEveryMemberIsDenied) {
    // Two automation objects over the same device. One is closed while the other stays open and
    // shows what the device still reports.
    ComPtr<IVellJoystick> closed = FirstJoystick();
    ComPtr<IVellJoystick> open = FirstJoystick();
    ComPtr<EventRecorder> closedSink = Connect(closed.Get());
    ComPtr<EventRecorder> openSink = Connect(open.Get());
    ActivateAndWaitUntilAcquired(closed.Get(), *closedSink);

    ASSERT_EQ(closed->Close(), S_OK);
    world->SetButton(kInstance, 0, true);
    // Seeing the press at the open object proves that the device produced it. Only then does its
    // absence from the closed object's sink mean anything.
    ASSERT_TRUE(openSink->WaitFor("ButtonDown(0,0)")) << "the device keeps reporting";
    // An event that comes in after Close is dropped and answered with S_FALSE, which is not a
    // failure code.
    EXPECT_EQ(Impl(closed.Get()).OnButton(0, 0), S_FALSE);
    for (const std::string& e : closedSink->Events()) {
        EXPECT_FALSE(e.starts_with("Button")) << e;
    }

    // The members are taken from the type description rather than a list in the test, so a member
    // added to the interface is covered without a change here.
    const typelib::Interface& itf = *typelib::FindInterface(IVellJoystick::kIid);
    for (const typelib::Member& member : itf.members) {
        // Close is the exception: closing again answers S_OK, which is checked after the loop.
        if (member.name == "Close")
            continue;
        // Empty values stand in for the arguments. The expected answer is still E_ACCESSDENIED, so
        // the closed state has to be reported ahead of any complaint about them. The return value
        // is left out because it comes back through result.
        std::vector<Variant> args;
        for (const typelib::Param& p : member.params)
            if (p.kind != typelib::ParamKind::kOutRetval)
                args.emplace_back();
        const std::uint16_t flags = member.kind == typelib::MemberKind::kMethod        ? M
                                    : member.kind == typelib::MemberKind::kPropertyGet ? G
                                                                                       : P;
        Variant result;
        EXPECT_EQ(closed->Invoke(member.dispId, flags, args, &result, nullptr), E_ACCESSDENIED)
            << member.name;
    }
    EXPECT_EQ(closed->Close(), S_OK);
    EXPECT_EQ(open->Close(), S_OK);
}

// Removes the holders of the device one by one: the stick is unplugged, then the handler goes, and
// finally the automation object closes.
TEST_F(JoystickAutomationTest, ClosingTheLastHolderOfAnUnpluggedJoystickDestroysIt) {
    ComPtr<IVellJoystick> joystick = FirstJoystick();
    world->SetPlugged(kInstance, false);
    std::int32_t count = 0;
    ASSERT_EQ(handler->EnumerateJoysticks(&count), S_OK);
    ASSERT_EQ(count, 1) << "held by the automation object";
    handler.Reset();  // the list lets go of its hold
    // The device is still there after the handler has gone, so its disappearance below is the work
    // of Close.
    ASSERT_NE(Impl(joystick.Get()).Device(), nullptr);
    EXPECT_EQ(joystick->Close(), S_OK);
    EXPECT_EQ(Impl(joystick.Get()).Device(), nullptr);
}

// Lets go of the joystick object from inside an event and says when it is released
// itself, which the joystick object's teardown does.
class LettingGoSink final : public EventRecorder {
  public:
    // The sink takes a counted reference on purpose. Once connected, sink and joystick hold each
    // other, and the ring lasts until ButtonDown breaks it.
    LettingGoSink(ComPtr<IVellJoystick> joystick, std::shared_ptr<Event> released)
        : myJoystick(std::move(joystick)), myReleased(std::move(released)) {}
    // Reports the end of the sink to the test. The signal is held by shared pointer, so it is
    // valid here whichever side lets go of it first.
    ~LettingGoSink() override { myReleased->Set(); }
    HRESULT ButtonDown(std::int32_t id, std::int32_t button) override {
        myJoystick.Reset();  // the last reference, on the object's own event thread
        // Still uses this sink after the joystick has been let go, so whoever delivers the event
        // must keep the sink alive until the call returns.
        return EventRecorder::ButtonDown(id, button);
    }

  private:
    ComPtr<IVellJoystick> myJoystick;
    std::shared_ptr<Event> myReleased;
};

TEST_F(JoystickAutomationTest, ASinkMayDropTheLastReferenceInsideAnEvent) {
    auto released = std::make_shared<Event>(Event::Mode::kManualReset);
    {
        ComPtr<IVellJoystick> joystick = FirstJoystick();
        ComPtr<LettingGoSink> sink(new LettingGoSink(joystick, released));
        std::uint32_t cookie = 0;
        ASSERT_EQ(Advise(joystick.Get(), _IVellJoystickEvents::kIid, sink.Get(), &cookie), S_OK);
        ActivateAndWaitUntilAcquired(joystick.Get(), *sink);
    }  // now the sink holds the joystick object and the object holds the sink
    // The test has no pointer left to either object, so it can trigger the event only through the
    // simulated device.
    world->SetButton(kInstance, 1, true);
    // The wait is bounded, so a teardown that got stuck on its own thread would fail the test
    // instead of hanging it.
    ASSERT_TRUE(released->Wait(10000));
}

TEST_F(JoystickAutomationTest, ModuleUnloadsAndNoThreadIsLeftOnceEverythingIsReleased) {
    // The fixture's handler also counts as a live object of the module, so it has to go before the
    // module can report that it may be unloaded.
    handler.Reset();
    ASSERT_EQ(DllCanUnloadNow(), S_OK);
    // A sanitizer runtime may start a helper thread of its own at the first thread
    // creation; let that happen before the baseline is taken.
    std::thread([] {}).join();
    const int threadsBefore = LiveThreads();
    {
        ComPtr<IVellJoystickHandler> ownHandler;
        ASSERT_EQ(CreateInstance(CLSID_VellJoystickHandler, ownHandler), S_OK);
        EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
        std::int32_t count = 0;
        ASSERT_EQ(ownHandler->EnumerateJoysticks(&count), S_OK);
        ComPtr<IVellJoystick> kept;
        ASSERT_EQ(ownHandler->GetJoystick(0, kept.Put()), S_OK);
        ComPtr<IVellJoystick> dropped;
        ASSERT_EQ(ownHandler->GetJoystick(0, dropped.Put()), S_OK);
        // Connecting and activating bring the event and device threads into play; without them the
        // thread count at the end would prove little.
        ComPtr<EventRecorder> sink = Connect(kept.Get());
        ActivateAndWaitUntilAcquired(kept.Get(), *sink);
        EXPECT_GT(LiveThreads(), threadsBefore);
        dropped.Reset();  // destroyed without Close
        // The handler goes before the joystick it handed out, so the module must now be kept
        // loaded by that joystick alone.
        ownHandler.Reset();
        EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "the joystick object still lives";
    }
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    // Compared for equality directly after the block, so releasing the last object has to wait for
    // its threads to end; threads left to finish later could still be counted.
    EXPECT_EQ(LiveThreads(), threadsBefore);
}

}  // namespace
}  // namespace vjm
