#include "joystick/Joystick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "devicelibs/sim/SimInputWorld.h"
#include "devicelibs/sim/SimScenario.h"
#include "joystick/JoystickCommands.h"
#include "joystick/JoystickPollThread.h"
#include "platform/Event.h"
#include "vjm/Enums.h"

namespace vjm {
namespace {

using namespace std::chrono_literals;
constexpr auto kWait = 10s;  // only reached when a test fails

const Guid kStick = *GuidFromString("6f1d2b61-d5a0-11cf-bfc7-444553540000");

// A log of what the joystick and its collaborators did, in order, that tests wait on.
class EventLog {
  public:
    void Add(std::string entry) {
        {
            std::lock_guard<std::mutex> lock(myMutex);
            myEntries.push_back(std::move(entry));
        }
        myChanged.notify_all();
    }
    // Waits until `entry` has been logged `count` times in all.
    bool WaitFor(const std::string& entry, int count = 1) {
        std::unique_lock<std::mutex> lock(myMutex);
        return myChanged.wait_for(lock, kWait, [&] { return CountLocked(entry) >= count; });
    }
    int Count(const std::string& entry) {
        std::lock_guard<std::mutex> lock(myMutex);
        return CountLocked(entry);
    }
    std::vector<std::string> Matching(const std::string& prefix) {
        std::lock_guard<std::mutex> lock(myMutex);
        std::vector<std::string> found;
        for (const auto& e : myEntries) {
            if (e.rfind(prefix, 0) == 0)
                found.push_back(e);
        }
        return found;
    }
    std::vector<std::string> All() {
        std::lock_guard<std::mutex> lock(myMutex);
        return myEntries;
    }

  private:
    int CountLocked(const std::string& entry) const {
        int n = 0;
        for (const auto& e : myEntries) n += e == entry ? 1 : 0;
        return n;
    }
    std::mutex myMutex;
    std::condition_variable myChanged;
    std::vector<std::string> myEntries;
};

std::string Triple(const char* kind, std::int32_t a, std::int32_t b, std::int32_t c) {
    return std::string(kind) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
           std::to_string(c);
}

// Records hand-overs; the test completes them by posting MoveSentCommand itself.
class FakeSender final : public PtzSpeedSender {
  public:
    explicit FakeSender(std::shared_ptr<EventLog> log) : myLog(std::move(log)) {}
    HRESULT Activate(MainThread*) override {
        myLog->Add("activate sender");
        return S_OK;
    }
    void Deactivate(bool stopCamera) override {
        myLog->Add(std::string("deactivate sender ") + (stopCamera ? "stop" : "nostop"));
    }
    void Send(const MoveValues& s) override {
        myLog->Add(Triple("send", s.value[0], s.value[1], s.value[2]));
    }
    void SetNetworkTimeout(std::int32_t ms) override {
        myLog->Add("config timeout " + std::to_string(ms));
    }
    void SetUrl(const SharedText& url) override { myLog->Add("config url " + url.Narrow()); }
    void SetUserName(const SharedText& name) override {
        myLog->Add("config user " + name.Narrow());
    }
    void SetPassword(const SharedText&) override { myLog->Add("config password"); }
    void SetShowLoginDialog(bool) override {}
    void SetProxy(const SharedText& name, const SharedText&, const SharedText&) override {
        myLog->Add("config proxy " + name.Narrow());
    }

  private:
    std::shared_ptr<EventLog> myLog;
};

// Holds one poll pass inside the device once armed, until released, and notes
// whether the device was destroyed while that pass was still inside it.
class PollGate {
  public:
    void Arm() { myArmed.store(true); }
    bool WaitUntilInside() { return myInside.Wait(10000); }
    void Release() { myRelease.Set(); }
    bool DestroyedWhileInside() const { return myDestroyedWhileInside.load(); }

    // From the device's Poll and its destructor.
    void Pass() {
        if (!myArmed.exchange(false))
            return;
        myInside.Set();
        myRelease.Wait(kInfinite);
        myInside.Reset();
    }
    void DeviceDestroyed() {
        if (myInside.IsSet())
            myDestroyedWhileInside.store(true);
        Release();
    }

  private:
    std::atomic<bool> myArmed{false};
    std::atomic<bool> myDestroyedWhileInside{false};
    Event myInside{Event::Mode::kManualReset};
    Event myRelease{Event::Mode::kManualReset};
};

// Forwards to a device and logs each state read, so tests can wait for poll passes.
class ObservedDevice final : public InputDevice {
  public:
    ObservedDevice(std::unique_ptr<InputDevice> inner, std::shared_ptr<EventLog> log,
                   std::shared_ptr<PollGate> gate = nullptr)
        : myInner(std::move(inner)), myLog(std::move(log)), myGate(std::move(gate)) {}
    ~ObservedDevice() override {
        if (myGate)
            myGate->DeviceDestroyed();
    }
    HRESULT EnumObjects(const std::function<bool(const InputDeviceObject&)>& callback,
                        std::uint32_t filter) override {
        return myInner->EnumObjects(callback, filter);
    }
    HRESULT SetAxisRange(std::uint32_t id, std::int32_t lo, std::int32_t hi) override {
        return myInner->SetAxisRange(id, lo, hi);
    }
    HRESULT GetDeviceInfo(InputDeviceInstance& info) override {
        return myInner->GetDeviceInfo(info);
    }
    HRESULT SetDataFormat(InputDataFormat format) override {
        return myInner->SetDataFormat(format);
    }
    HRESULT SetCooperativeLevel(WindowHandle window, std::uint32_t flags) override {
        return myInner->SetCooperativeLevel(window, flags);
    }
    HRESULT Poll() override {
        if (myGate)
            myGate->Pass();
        return myInner->Poll();
    }
    HRESULT Acquire() override { return myInner->Acquire(); }
    HRESULT GetDeviceState(JoystickState& state) override {
        const HRESULT hr = myInner->GetDeviceState(state);
        myLog->Add("read");
        return hr;
    }
    HRESULT RunControlPanel(WindowHandle owner, std::uint32_t flags) override {
        return myInner->RunControlPanel(owner, flags);
    }

  private:
    std::unique_ptr<InputDevice> myInner;
    std::shared_ptr<EventLog> myLog;
    std::shared_ptr<PollGate> myGate;
};

// A window system whose foreground window the test chooses; each question is logged.
class FakeWindows final : public WindowSystem {
  public:
    explicit FakeWindows(std::shared_ptr<EventLog> log) : myLog(std::move(log)) {}
    bool IsForegroundWindow(WindowHandle window) const override {
        myLog->Add("foreground?");
        return window == myForeground.load();
    }
    bool IsWindow(WindowHandle window) const override {
        return window == 0x1234 || window == 0x5678;
    }
    WindowHandle DesktopWindow() const override { return 0xD; }
    std::atomic<WindowHandle> myForeground{0x1234};

  private:
    std::shared_ptr<EventLog> myLog;
};

class JoystickTest : public ::testing::Test {
  protected:
    void TearDown() override {
        joystick.reset();
        InstallWindowSystem(nullptr);
    }

    SimJoystickSpec Spec(int buttons = 12) {
        SimJoystickSpec spec;
        spec.name = "Sim Stick 3D";
        spec.instanceGuid = kStick;
        spec.axes = {SimAxis::kX, SimAxis::kY, SimAxis::kZ, SimAxis::kRz};
        spec.buttons = buttons;
        return spec;
    }

    // A started joystick over a simulated controller, listeners attached.
    void Create(SimJoystickSpec spec) {
        std::string error;
        ASSERT_TRUE(world->AddJoystick(spec, error)) << error;
        CreateOver(world->CreateInputSystem(), spec.instanceGuid);
    }

    void CreateOver(std::unique_ptr<InputSystem> system, const Guid& instance) {
        std::unique_ptr<InputDevice> device;
        ASSERT_EQ(system->CreateDevice(instance, device), S_OK);
        joystick = std::make_unique<Joystick>(
            std::make_unique<ObservedDevice>(std::move(device), log, gate), 1000,
            std::make_unique<FakeSender>(log));
        if (threadClock)
            joystick->SetTickClock(threadClock);
        ASSERT_EQ(joystick->InitDevice(), S_OK);
        ASSERT_EQ(joystick->Init(), S_OK);
        joystick->AddStatusListener(
            [this](auto, auto o, auto n) { log->Add(Triple("status", o, n, 0)); }, this);
        joystick->AddMoveListener(
            [this](auto, auto x, auto y, auto z) { log->Add(Triple("move", x, y, z)); }, this);
        joystick->AddButtonListener(
            [this](auto, auto b, auto s) { log->Add(Triple("button", b, s, 0)); }, this);
        joystick->AddErrorListener(
            [this](auto, HRESULT code, const std::string& text) {
                log->Add("error " + std::to_string(code) + (text.empty() ? "" : " " + text));
            },
            this);
    }

    // Activated with a short poll interval; the controller acquired and read once.
    void ActivateAndWaitForFirstRead() {
        ASSERT_EQ(joystick->SetPollInterval(2), S_OK);
        ASSERT_EQ(joystick->Activate(), S_OK);
        ASSERT_TRUE(log->WaitFor(Triple("status", 4, 7, 0)));
    }

    // Waits for `n` more poll passes that read the controller.
    void WaitForReads(int n) {
        const int now = log->Count("read");
        ASSERT_TRUE(log->WaitFor("read", now + n));
    }

    // The joystick's queue has run everything posted before this call.
    void Drain() { EXPECT_NE(joystick->GetId(), -12345); }

    void CompleteSend(std::int32_t pan, std::int32_t tilt, std::int32_t zoom) {
        joystick->Post(new MoveSentCommand(pan, tilt, zoom));
    }

    std::string Error(HRESULT code) { return "error " + std::to_string(code); }

    ManualTickClock clock;
    const TickClock* threadClock = nullptr;  // the joystick's thread clock, if not real time
    std::shared_ptr<SimInputWorld> world = SimInputWorld::Create(clock);
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    std::shared_ptr<PollGate> gate = std::make_shared<PollGate>();
    std::unique_ptr<Joystick> joystick;
};

TEST_F(JoystickTest, InitDeviceCountsObjectsAndReadsIdentity) {
    SimJoystickSpec spec = Spec(200);
    spec.productGuid.data1 = 0xc21d046d;
    spec.axes = {SimAxis::kX, SimAxis::kY, SimAxis::kSlider0};
    Create(spec);
    EXPECT_EQ(joystick->GetName(), "Sim Stick 3D");
    EXPECT_EQ(joystick->GetInstanceGuid(), kStick);
    EXPECT_EQ(joystick->GetProductGuid().data1, 0xc21d046du);
    EXPECT_EQ(joystick->GetAxisCount(), 3);
    EXPECT_EQ(joystick->GetButtonCount(), 200);
    EXPECT_EQ(world->Stats(kStick)->axisRanges.begin()->second, std::make_pair(-1000, 1000));
    EXPECT_EQ(joystick->RunControlPanel(0x1234), S_OK);
    EXPECT_EQ(world->Stats(kStick)->controlPanelRuns, 1);
}

TEST(JoystickInit, RefusedDataFormatFailsAndStartsNothing) {
    auto world = SimInputWorld::Create();
    std::string error;
    SimJoystickSpec spec;
    spec.name = "Broken";
    spec.dataFormatFails = true;
    ASSERT_TRUE(world->AddJoystick(spec, error));
    std::unique_ptr<InputDevice> device;
    ASSERT_EQ(world->CreateInputSystem()->CreateDevice(spec.instanceGuid, device), S_OK);
    auto log = std::make_shared<EventLog>();
    Joystick joystick(std::move(device), 1000, std::make_unique<FakeSender>(log));
    EXPECT_EQ(joystick.InitDevice(), E_FAIL);
    EXPECT_EQ(joystick.Init(), E_FAIL);
    EXPECT_EQ(joystick.GetState(), MainThread::kStateCreated);
    EXPECT_EQ(joystick.RunControlPanel(0), S_OK);

    // No command thread answers: the getters give their failure values.
    EXPECT_EQ(joystick.GetStatus(), E_FAIL);
    EXPECT_EQ(joystick.GetPollInterval(), -1);
    EXPECT_EQ(joystick.GetNetworkTimeout(), -1);
    EXPECT_EQ(joystick.GetId(), 0);
    char url[16] = "unchanged";
    EXPECT_EQ(joystick.GetPTZControlURL(url, sizeof url), E_FAIL);
    EXPECT_STREQ(url, "");
    AxisConfiguration configuration;
    EXPECT_LT(joystick.GetConfiguration(0, configuration), 0);
}

TEST_F(JoystickTest, PropertiesAreStoredAndBadOnesReported) {
    Create(Spec());
    joystick->SetNetworkTimeout(1500);
    joystick->SetPTZControlURL(SharedText("http://cam/ptz"));
    joystick->SetUsername(SharedText("operator"));
    joystick->SetPassword(SharedText("secret"));
    joystick->SetProxy(SharedText("proxy:3128"), SharedText("u"), SharedText("p"));
    joystick->Post(new SetCommand(kPropertyId, 7));
    EXPECT_EQ(joystick->GetNetworkTimeout(), 1500);
    EXPECT_EQ(joystick->GetPollInterval(), 30);
    EXPECT_EQ(joystick->GetId(), 7);
    EXPECT_EQ(joystick->IdField(), 7);
    EXPECT_EQ(joystick->GetStatus(), 0);
    char text[8];
    EXPECT_EQ(joystick->GetPTZControlURL(text, sizeof text), S_OK);
    EXPECT_STREQ(text, "http://");  // cut to the buffer, terminated
    EXPECT_EQ(joystick->GetUsername(text, sizeof text), S_OK);
    EXPECT_STREQ(text, "operato");
    EXPECT_EQ(joystick->GetPassword(text, sizeof text), S_OK);
    EXPECT_STREQ(text, "secret");
    EXPECT_EQ(joystick->GetPassword(nullptr, 4), E_INVALIDARG);
    EXPECT_EQ(log->Count("config timeout 1500"), 1);
    EXPECT_EQ(log->Count("config url http://cam/ptz"), 1);
    EXPECT_EQ(log->Count("config proxy proxy:3128"), 1);

    // Refused: a read-only property, the status, poll intervals of 0 and below (the
    // last good one stays, for the next activation), and the cooperative level while
    // inactive (window stored).
    joystick->Post(new SetCommand(11, 1));
    joystick->Post(new SetCommand(kPropertyStatus, 7));
    joystick->SetPollInterval(45);
    joystick->SetPollInterval(0);
    joystick->SetPollInterval(-5);
    joystick->SetCooperativeLevel(0x1234, kCooperativeFlagsForeground);
    EXPECT_EQ(joystick->GetPollInterval(), 45);
    const std::string setProperty = Error(JOYSTICK_E_FAILED_SET_PROPERTY);
    EXPECT_EQ(log->Matching("error"),
              (std::vector<std::string>{setProperty, setProperty, setProperty, setProperty,
                                        Error(JOYSTICK_E_FAILED_SET_COOPERATIVELEVEL)}));

    GetRequest showLoginDialog(kPropertyShowLoginDialog);
    EXPECT_EQ(joystick->SendRequest(&showLoginDialog, 3000, false), S_OK);
    EXPECT_EQ(showLoginDialog.result, E_NOTIMPL);
}

TEST_F(JoystickTest, LogShowsNoCredentials) {
    testing::LogCapture capture;
    Create(Spec());
    joystick->SetPTZControlURL(SharedText("http://operator:s3cr3t@cam:8080/ptz?x=@"));
    joystick->SetPassword(SharedText("pa55word"));
    joystick->SetNetworkTimeout(100);
    Drain();
    EXPECT_EQ(capture.Count(":_:Joystick::Command - Setting PTZ control URL to "
                            "'http://***@cam:8080/ptz?x=@'"),
              1);
    EXPECT_EQ(capture.Count(":_:Joystick::Command - Setting password"), 1);
    EXPECT_EQ(capture.Count(":_:Joystick::Command - Setting network timeout to 100"), 1);
    EXPECT_EQ(capture.Count("s3cr3t"), 0);
    EXPECT_EQ(capture.Count("pa55word"), 0);
}

TEST_F(JoystickTest, ConfigurationIsValidatedStoredAndReportedWhileInactive) {
    Create(Spec());
    AxisConfiguration bad;
    bad.deadzone = -1;
    EXPECT_EQ(joystick->SetConfiguration(0, bad), E_INVALIDARG);
    bad = AxisConfiguration{};
    bad.curveCoeff = 101.0f;
    EXPECT_EQ(joystick->SetConfiguration(0, bad), E_INVALIDARG);
    EXPECT_EQ(joystick->SetConfiguration(3, AxisConfiguration{}), E_INVALIDARG);
    EXPECT_EQ(joystick->MapAxis(3, 0), E_INVALIDARG);
    EXPECT_EQ(joystick->MapAxis(0, 3), E_INVALIDARG);

    AxisConfiguration wanted;
    wanted.deadzone = 40;
    wanted.overlap = 70;
    wanted.sensitivity = 2.0f;
    EXPECT_EQ(joystick->SetConfiguration(2, wanted), S_OK);
    AxisConfiguration read;
    EXPECT_EQ(joystick->GetConfiguration(2, read), S_OK);
    EXPECT_EQ(read, wanted);
    EXPECT_EQ(joystick->GetConfiguration(1, read), S_OK);
    EXPECT_TRUE(read.inverted);
    EXPECT_EQ(joystick->GetConfiguration(5, read), E_INVALIDARG);
    EXPECT_EQ(log->Matching("error"),
              std::vector<std::string>{Error(JOYSTICK_E_FAILED_SET_CONFIGURATION)});
}

TEST_F(JoystickTest, ActivationTwiceAndDeactivationTwiceAreHarmless) {
    Create(Spec());
    world->SetPlugged(kStick, false);  // the poll thread finds nothing to report
    joystick->DeActivate();
    joystick->Activate();
    joystick->Activate();
    ASSERT_TRUE(log->WaitFor(Triple("status", 0, 4, 0)));
    joystick->DeActivate();
    joystick->DeActivate();
    ASSERT_TRUE(log->WaitFor(Triple("status", 4, 0, 0)));
    Drain();
    EXPECT_TRUE(log->Matching("error").empty());
    EXPECT_EQ(log->Count("activate sender"), 1);
    EXPECT_EQ(log->Matching("deactivate sender"),
              std::vector<std::string>{"deactivate sender nostop"});
}

TEST_F(JoystickTest, StatusChangesAreReportedOnce) {
    Create(Spec());
    EXPECT_EQ(joystick->SetStatus(kJoystickConnected), S_OK);
    EXPECT_EQ(joystick->SetStatus(kJoystickConnected), S_FALSE);
    EXPECT_EQ(joystick->SetStatus(0), S_FALSE);
    EXPECT_EQ(joystick->SetStatus(6), S_OK);
    EXPECT_EQ(joystick->SetStatus(-kJoystickAcquired), S_OK);
    EXPECT_EQ(log->Matching("status"),
              (std::vector<std::string>{Triple("status", 0, 1, 0), Triple("status", 1, 7, 0),
                                        Triple("status", 7, 5, 0)}));
}

TEST_F(JoystickTest, ButtonOnStatusZeroRaisesTheStatusFirst) {
    Create(Spec());
    world->SetPlugged(kStick, false);  // the poll thread finds nothing to report
    joystick->Activate();
    ASSERT_TRUE(log->WaitFor(Triple("status", 0, 4, 0)));
    joystick->SetStatus(-7);
    ASSERT_TRUE(log->WaitFor(Triple("status", 4, 0, 0)));
    joystick->Post(new ButtonCommand(3, 1));
    ASSERT_TRUE(log->WaitFor(Triple("button", 3, 1, 0)));
    std::vector<std::string> seen = log->Matching("status");
    seen.push_back(log->Matching("button").at(0));
    EXPECT_EQ(seen,
              (std::vector<std::string>{Triple("status", 0, 4, 0), Triple("status", 4, 0, 0),
                                        Triple("status", 0, 7, 0), Triple("button", 3, 1, 0)}));
    // The status came first.
    const auto all = log->All();
    EXPECT_LT(std::find(all.begin(), all.end(), Triple("status", 0, 7, 0)),
              std::find(all.begin(), all.end(), Triple("button", 3, 1, 0)));
}

// Moves posted straight to an active joystick whose controller reports nothing.
class JoystickSpeedTest : public JoystickTest {
  protected:
    void SetUp() override {
        Create(Spec());
        world->SetPlugged(kStick, false);
        joystick->SetPTZControlURL(SharedText("http://cam/ptz"));
        joystick->Activate();
        ASSERT_TRUE(log->WaitFor(Triple("status", 0, 4, 0)));
    }
    void Move(std::int32_t x, std::int32_t y, std::int32_t z) {
        joystick->Post(new MoveCommand(0, x, y, z));
    }
};

TEST_F(JoystickSpeedTest, MovesDuringAnOutstandingRequestSendOnlyTheNewest) {
    Move(500, 0, 0);
    ASSERT_TRUE(log->WaitFor(Triple("send", 37, 0, 0)));
    Move(750, 0, 0);
    Move(900, 0, 0);
    ASSERT_TRUE(log->WaitFor(Triple("move", 900, 0, 0)));
    CompleteSend(37, 0, 0);
    ASSERT_TRUE(log->WaitFor(Triple("send", 85, 0, 0)));
    CompleteSend(85, 0, 0);
    Drain();
    EXPECT_EQ(log->Matching("send"),
              (std::vector<std::string>{Triple("send", 37, 0, 0), Triple("send", 85, 0, 0)}));

    // Nothing outstanding now: the next change goes out at once.
    Move(0, -1000, -500);
    ASSERT_TRUE(log->WaitFor(Triple("send", 0, 100, -37)));
}

TEST_F(JoystickSpeedTest, MappedAxisDrivesTwoCameraAxes) {
    EXPECT_EQ(joystick->MapAxis(0, 1), S_OK);
    Move(500, 0, 0);
    ASSERT_TRUE(log->WaitFor(Triple("send", 37, 37, 0)));
}

TEST_F(JoystickSpeedTest, ThresholdHoldsSmallChangesAgainstTheLastSentSpeed) {
    AxisConfiguration pan;
    pan.threshold = 5;
    pan.curveCoeff = 0.0f;  // linear: speed = position / 10
    joystick->SetConfiguration(0, pan);
    Move(400, 0, 0);
    ASSERT_TRUE(log->WaitFor(Triple("send", 40, 0, 0)));
    CompleteSend(40, 0, 0);
    Move(430, 0, 0);
    Move(450, 0, 0);
    ASSERT_TRUE(log->WaitFor(Triple("send", 45, 0, 0)));
    EXPECT_EQ(log->Count(Triple("send", 43, 0, 0)), 0);
    EXPECT_EQ(log->Count(Triple("move", 430, 0, 0)), 1);

    // Releasing the stick stops the camera even from a speed below the threshold.
    CompleteSend(45, 0, 0);
    Move(30, 0, 0);
    ASSERT_TRUE(log->WaitFor(Triple("send", 3, 0, 0)));
    CompleteSend(3, 0, 0);
    Move(0, 0, 0);
    ASSERT_TRUE(log->WaitFor(Triple("send", 0, 0, 0)));
}

TEST_F(JoystickSpeedTest, AHeldStickDrivesTheCameraAgainAfterReactivation) {
    Move(500, 0, 0);
    ASSERT_TRUE(log->WaitFor(Triple("send", 37, 0, 0)));
    CompleteSend(37, 0, 0);
    joystick->DeActivate();
    ASSERT_TRUE(log->WaitFor("deactivate sender stop"));
    joystick->Activate();  // runs before the move posted after it
    Move(500, 0, 0);
    ASSERT_TRUE(log->WaitFor(Triple("send", 37, 0, 0), 2));
}

// Retried at once after one failure; after more, only once a growing pause is over.
TEST_F(JoystickTest, ACameraThatKeepsFailingIsRetriedAfterAPause) {
    threadClock = &clock;
    Create(Spec());
    world->SetPlugged(kStick, false);
    joystick->SetPTZControlURL(SharedText("http://cam/ptz"));
    joystick->Activate();
    joystick->Post(new MoveCommand(0, 500, 0, 0));
    const std::string sent = Triple("send", 37, 0, 0);
    ASSERT_TRUE(log->WaitFor(sent));
    joystick->Post(new SendErrorCommand(SharedText("refused")));
    ASSERT_TRUE(log->WaitFor(sent, 2));
    // The n-th failure in a row is retried only once `pauseMs` have passed.
    auto retriedAfter = [&](int failure, std::uint32_t pauseMs) {
        joystick->Post(new SendErrorCommand(SharedText("refused")));
        ASSERT_TRUE(log->WaitFor(Error(JOYSTICK_E_FAILED_SEND) + " refused", failure));
        clock.Advance(pauseMs - 1);
        Drain();
        EXPECT_EQ(log->Count(sent), failure);
        clock.Advance(1);
        ASSERT_TRUE(log->WaitFor(sent, failure + 1));
    };
    retriedAfter(2, 100);
    retriedAfter(3, 200);  // the pause grows with each failure; a success ends it
    CompleteSend(37, 0, 0);
    joystick->Post(new MoveCommand(0, 1000, 0, 0));
    ASSERT_TRUE(log->WaitFor(Triple("send", 100, 0, 0)));
    joystick->Post(new SendErrorCommand(SharedText("refused")));
    ASSERT_TRUE(log->WaitFor(Triple("send", 100, 0, 0), 2));  // at once again
}

TEST_F(JoystickSpeedTest, SendErrorIsReportedAndRetried) {
    Move(500, 0, 0);
    ASSERT_TRUE(log->WaitFor(Triple("send", 37, 0, 0)));
    joystick->Post(new SendErrorCommand(SharedText("HTTP/1.1 503 Busy")));
    ASSERT_TRUE(log->WaitFor(Triple("send", 37, 0, 0), 2));
    ASSERT_TRUE(log->WaitFor(Error(JOYSTICK_E_FAILED_SEND) + " HTTP/1.1 503 Busy"));
    EXPECT_EQ(log->Matching("error"),
              std::vector<std::string>{Error(JOYSTICK_E_FAILED_SEND) + " HTTP/1.1 503 Busy"});
    CompleteSend(37, 0, 0);
    joystick->DeActivate();
    ASSERT_TRUE(log->WaitFor("deactivate sender stop"));
}

TEST_F(JoystickTest, WithoutUrlMovesAreReportedAndNothingIsSent) {
    Create(Spec());
    world->SetPlugged(kStick, false);
    joystick->Activate();
    joystick->Post(new MoveCommand(0, 500, 0, 0));
    joystick->Post(new MoveCommand(0, 500, 0, 0));  // same position: not reported again
    joystick->Post(new MoveCommand(0, 0, 0, 0));
    ASSERT_TRUE(log->WaitFor(Triple("move", 0, 0, 0)));
    EXPECT_EQ(log->Matching("move"),
              (std::vector<std::string>{Triple("move", 500, 0, 0), Triple("move", 0, 0, 0)}));
    EXPECT_TRUE(log->Matching("send").empty());
}

TEST_F(JoystickTest, DestroyingAnActiveJoystickStopsTheCamera) {
    Create(Spec());
    world->SetPlugged(kStick, false);
    joystick->Activate();
    ASSERT_TRUE(log->WaitFor(Triple("status", 0, 4, 0)));
    joystick.reset();
    EXPECT_EQ(log->Matching("deactivate sender"),
              std::vector<std::string>{"deactivate sender stop"});
}

// The destructor gives up on a poll pass stuck in the device after the stop
// time-out, stops the camera, and still waits for that pass before it releases the
// device. The pass is let go once the camera stop has gone out.
TEST_F(JoystickTest, DestroyingWaitsForAStuckPollPassBeforeReleasingTheDevice) {
    testing::LogCapture capture;
    Create(Spec());
    ActivateAndWaitForFirstRead();
    gate->Arm();
    ASSERT_TRUE(gate->WaitUntilInside());
    std::thread releaser([this] {
        log->WaitFor("deactivate sender stop");
        gate->Release();
    });
    joystick.reset();
    releaser.join();
    EXPECT_EQ(capture.Count("Terminate WorkerThread"), 1);  // the pass was given up on
    EXPECT_FALSE(gate->DestroyedWhileInside());
}

// Buttons, moves and send completions that were queued behind the deactivation
// neither bring JOYSTICK_ACTIVE back nor reach the listeners or the stopped sender.
TEST_F(JoystickTest, NothingQueuedBehindTheDeactivationActsOnTheJoystick) {
    Create(Spec());
    world->SetAxis(kStick, SimAxis::kX, 500);
    joystick->SetPTZControlURL(SharedText("http://cam/ptz"));
    ActivateAndWaitForFirstRead();
    ASSERT_TRUE(log->WaitFor(Triple("send", 37, 0, 0)));  // left outstanding
    joystick->DeActivate();
    joystick->Post(new MoveCommand(0, 900, 0, 0));
    joystick->Post(new ButtonCommand(3, 1));
    joystick->Post(new MoveSentCommand(30, 0, 0));  // differs from the wanted 37
    joystick->Post(new SendErrorCommand(SharedText("late")));
    Drain();

    EXPECT_EQ(joystick->GetStatus(), kJoystickConnected | kJoystickAcquired);
    EXPECT_EQ(log->Matching("status").back(), Triple("status", 7, 3, 0));
    EXPECT_EQ(log->Count(Triple("move", 900, 0, 0)), 0);
    EXPECT_TRUE(log->Matching("button").empty());
    EXPECT_EQ(log->Matching("send"), std::vector<std::string>{Triple("send", 37, 0, 0)});
    EXPECT_EQ(log->Matching("error"),
              std::vector<std::string>{Error(JOYSTICK_E_FAILED_SEND) + " late"});
}

// Deactivation stops the poll thread before the sender, so that nothing new is posted
// while the sender stops. Seen with a pass stuck in the device: the poll thread has
// been given up on by the time the sender is told.
TEST_F(JoystickTest, DeactivationStopsThePollThreadBeforeTheSender) {
    testing::LogCapture capture;
    Create(Spec());
    ActivateAndWaitForFirstRead();
    gate->Arm();
    ASSERT_TRUE(gate->WaitUntilInside());
    int abandonedBeforeSender = -1;
    std::thread releaser([&] {
        log->WaitFor("deactivate sender nostop");
        abandonedBeforeSender = capture.Count("Terminate WorkerThread");
        gate->Release();
    });
    joystick->DeActivate();
    ASSERT_TRUE(log->WaitFor(Triple("status", 7, 3, 0)));
    releaser.join();
    EXPECT_EQ(abandonedBeforeSender, 1);
}

// A setter's pause that times out (here at once: stop time-out 0, while the thread
// waits out its interval) leaves the pause request pending; the setter must resume
// all the same, or the thread pauses at its next check and polls no more.
TEST_F(JoystickTest, PollingGoesOnAfterASetterWhosePauseTimedOut) {
    std::string error;
    ASSERT_TRUE(world->AddJoystick(Spec(), error)) << error;
    std::unique_ptr<InputDevice> inner;
    ASSERT_EQ(world->CreateInputSystem()->CreateDevice(kStick, inner), S_OK);
    ObservedDevice device(std::move(inner), log);
    ASSERT_EQ(device.SetDataFormat(InputDataFormat::kJoystickState), S_OK);
    JoystickPollThread poll(&device);
    ASSERT_EQ(poll.SetCountsAndInit(4, 12), S_OK);
    poll.SetStopTimeout(0);
    ASSERT_EQ(poll.Start(1, nullptr, nullptr, 0), S_OK);

    const std::function<HRESULT()> setters[] = {
        [&] { return poll.SetCooperativeLevel(0x1234, kCooperativeFlagsBackground); },
        [&] { return poll.SetAxisFilter(0, 30, 0, 50); },
        [&] { return poll.SetCooperativeLevel(0x5678, kCooperativeFlagsBackground); },
    };
    for (std::size_t i = 0; i < std::size(setters); ++i) {
        SCOPED_TRACE("setter " + std::to_string(i));
        WaitForReads(1);
        setters[i]();
        WaitForReads(3);
    }
    EXPECT_EQ(poll.GetAxisFilter(0).deadZone, 30);
}

TEST_F(JoystickTest, PollReportsButtonEdgesFilteredPositionsAndTwist) {
    Create(Spec(200));
    world->SetAxis(kStick, SimAxis::kX, 20);
    ActivateAndWaitForFirstRead();
    WaitForReads(1);
    world->SetButton(kStick, 3, true);
    ASSERT_TRUE(log->WaitFor(Triple("button", 3, 1, 0)));
    WaitForReads(3);
    world->SetButton(kStick, 3, false);
    world->SetButton(kStick, 150, true);  // beyond the 128 buttons of the state
    world->SetButton(kStick, 127, true);
    ASSERT_TRUE(log->WaitFor(Triple("button", 127, 1, 0)));
    EXPECT_EQ(log->Matching("button"),
              (std::vector<std::string>{Triple("button", 3, 1, 0), Triple("button", 3, 0, 0),
                                        Triple("button", 127, 1, 0)}));

    world->SetAxis(kStick, SimAxis::kX, 980);
    world->SetAxis(kStick, SimAxis::kZ, 100);
    world->SetAxis(kStick, SimAxis::kRz, -400);
    ASSERT_TRUE(log->WaitFor(Triple("move", 1000, 0, -400)));
    // X at 20 was inside the dead zone: no move before X went to the end stop.
    for (const std::string& move : log->Matching("move")) {
        EXPECT_EQ(move.rfind("move 1000 ", 0), 0u) << move;
    }
}

TEST_F(JoystickTest, SettingAFilterReportsThePositionAgain) {
    Create(Spec());
    world->SetAxis(kStick, SimAxis::kX, 300);
    ActivateAndWaitForFirstRead();
    ASSERT_TRUE(log->WaitFor(Triple("move", 300, 0, 0)));
    joystick->SetConfiguration(0, AxisConfiguration{});
    // The move listeners see no change, but the poll thread did report it again.
    joystick->SetPTZControlURL(SharedText("http://cam/ptz"));
    joystick->SetConfiguration(1, AxisConfiguration{});
    ASSERT_TRUE(log->WaitFor(Triple("send", 19, 0, 0)));
    EXPECT_TRUE(log->Matching("error").empty());
}

// A controller that can no longer be read stops the camera; once it reads again the
// real position is reported even though the stick did not move.
class JoystickLossTest : public JoystickTest, public ::testing::WithParamInterface<bool> {};

TEST_P(JoystickLossTest, LostControllerStopsTheCameraAndReportsThePositionAgain) {
    const bool unplug = GetParam();
    testing::LogCapture capture;
    Create(Spec());
    world->SetAxis(kStick, SimAxis::kX, 500);
    joystick->SetPTZControlURL(SharedText("http://cam/ptz"));
    ActivateAndWaitForFirstRead();
    ASSERT_TRUE(log->WaitFor(Triple("send", 37, 0, 0)));
    CompleteSend(37, 0, 0);

    if (unplug) {
        world->SetPlugged(kStick, false);
        ASSERT_TRUE(log->WaitFor(Triple("status", 7, 5, 0)));
    } else {
        world->SetReadFails(kStick, true);
        ASSERT_TRUE(log->WaitFor(Triple("status", 7, 6, 0)));
        WaitForReads(3);
        EXPECT_GE(capture.Count(":E:PollThread - Failed to get device state: -2147024866"), 3);
    }
    ASSERT_TRUE(log->WaitFor(Triple("send", 0, 0, 0)));
    EXPECT_EQ(log->Count(Triple("move", 0, 0, 0)), 1);
    CompleteSend(0, 0, 0);

    if (unplug) {
        world->SetPlugged(kStick, true);
    } else {
        world->SetReadFails(kStick, false);
    }
    ASSERT_TRUE(log->WaitFor(Triple("send", 37, 0, 0), 2));
    EXPECT_EQ(log->Count(Triple("move", 500, 0, 0)), 2);
    EXPECT_EQ(log->Count(Triple("send", 0, 0, 0)), 1);
}

INSTANTIATE_TEST_SUITE_P(UnplugOrReadFailure, JoystickLossTest, ::testing::Bool());

TEST_F(JoystickTest, ForegroundRequiredReadsOnlyWhileTheParentIsInFront) {
    auto windows = std::make_shared<FakeWindows>(log);
    InstallWindowSystem(windows);
    Create(Spec());
    world->SetAxis(kStick, SimAxis::kX, 500);
    joystick->SetPTZControlURL(SharedText("http://cam/ptz"));
    ActivateAndWaitForFirstRead();
    ASSERT_TRUE(log->WaitFor(Triple("send", 37, 0, 0)));
    CompleteSend(37, 0, 0);
    joystick->SetCooperativeLevel(0x1234, kCooperativeFlagsForeground);
    Drain();
    EXPECT_EQ(world->Stats(kStick)->cooperativeWindow, 0x1234u);
    EXPECT_EQ(world->Stats(kStick)->cooperativeFlags, kCooperativeBackground);

    windows->myForeground = 0x5678;
    ASSERT_TRUE(log->WaitFor(Triple("status", 7, 5, 0)));
    ASSERT_TRUE(log->WaitFor(Triple("send", 0, 0, 0)));
    const int asked = log->Count("foreground?");
    ASSERT_TRUE(log->WaitFor("foreground?", asked + 3));  // later passes post nothing
    CompleteSend(0, 0, 0);
    Drain();
    EXPECT_EQ(log->Count(Triple("move", 0, 0, 0)), 1);
    EXPECT_EQ(log->Count(Triple("status", 7, 5, 0)), 1);

    windows->myForeground = 0x1234;
    ASSERT_TRUE(log->WaitFor(Triple("status", 5, 7, 0)));
    ASSERT_TRUE(log->WaitFor(Triple("send", 37, 0, 0), 2));

    // An invalid window is replaced by the desktop window.
    joystick->SetCooperativeLevel(0x9999, kCooperativeFlagsBackground);
    Drain();
    EXPECT_EQ(world->Stats(kStick)->cooperativeWindow, 0xDu);
}

TEST_F(JoystickTest, ScenarioFileDrivesTheWholePath) {
    std::string error;
    auto scenario = LoadSimScenarioFile(VJM_DEMO_SCENARIO, clock, error);
    ASSERT_NE(scenario, nullptr) << error;
    CreateOver(scenario->CreateInputSystem(), kStick);
    joystick->SetPTZControlURL(SharedText("http://cam/ptz"));
    ActivateAndWaitForFirstRead();
    WaitForReads(1);

    // The timeline of sim/input/demo-joystick.json, step by step.
    struct Step {
        std::uint32_t at;
        std::string expected;
        bool completeSend;
    };
    const Step steps[] = {
        {100, Triple("send", 37, 0, 0), true},   {300, Triple("button", 3, 1, 0), false},
        {350, Triple("button", 3, 0, 0), false}, {600, Triple("send", 0, 0, 0), true},
        {900, Triple("status", 7, 5, 0), false}, {1500, Triple("status", 5, 7, 0), false},
    };
    for (const Step& step : steps) {
        clock.Set(step.at);
        ASSERT_TRUE(log->WaitFor(step.expected)) << "at " << step.at;
        if (step.completeSend) {
            CompleteSend(step.expected == Triple("send", 37, 0, 0) ? 37 : 0, 0, 0);
        }
    }
    Drain();
    EXPECT_TRUE(log->Matching("error").empty());
    EXPECT_EQ(log->Matching("send"),
              (std::vector<std::string>{Triple("send", 37, 0, 0), Triple("send", 0, 0, 0)}));
}

TEST(DefaultWindowSystem, EveryNonZeroWindowIsValidAndInFront) {
    auto windows = CurrentWindowSystem();
    EXPECT_TRUE(windows->IsWindow(0x42));
    EXPECT_FALSE(windows->IsWindow(kNoWindow));
    EXPECT_TRUE(windows->IsForegroundWindow(0x42));
    EXPECT_NE(windows->DesktopWindow(), kNoWindow);
}

}  // namespace
}  // namespace vjm
