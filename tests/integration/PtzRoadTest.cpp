// The road of a joystick move from the stick to the camera: a simulated controller
// read by a real Joystick, whose real SendThread talks HTTP to the camera simulator
// on loopback. The tests wait on what the camera recorded, on the joystick's
// listeners and on its trace of each completion it takes in, never on the clock.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "camera/CameraSimulator.h"
#include "devicelibs/sim/SimInputWorld.h"
#include "devicelibs/sim/SimScenario.h"
#include "diagnostics/LogTesting.h"
#include "joystick/Joystick.h"
#include "vjm/Enums.h"

namespace vjm {
namespace {

using namespace std::chrono_literals;
constexpr auto kWait = 10s;  // only reached when a test fails

const Guid kStick = *GuidFromString("7a3c0e51-2b6d-4f10-9c2e-5d4a7b8c9e01");
constexpr const char* kPtzPath = "/axis-cgi/com/ptz.cgi";

// What the joystick told its listeners and its log, in order; tests wait on it.
class Events {
  public:
    void Add(std::string entry) {
        {
            std::lock_guard<std::mutex> lock(myMutex);
            myEntries.push_back(std::move(entry));
        }
        myChanged.notify_all();
    }
    // Waits until at least `count` entries start with `prefix`.
    bool WaitFor(const std::string& prefix, std::size_t count = 1) {
        std::unique_lock<std::mutex> lock(myMutex);
        return myChanged.wait_for(lock, kWait,
                                  [&] { return MatchingLocked(prefix).size() >= count; });
    }
    std::vector<std::string> Matching(const std::string& prefix) {
        std::lock_guard<std::mutex> lock(myMutex);
        return MatchingLocked(prefix);
    }

  private:
    std::vector<std::string> MatchingLocked(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& entry : myEntries) {
            if (entry.rfind(prefix, 0) == 0)
                found.push_back(entry);
        }
        return found;
    }
    std::mutex myMutex;
    std::condition_variable myChanged;
    std::vector<std::string> myEntries;
};

// The PTZ commands of a recorded request, as the query carried them.
std::string Commands(const CameraRequestRecord& request) {
    std::string text;
    if (request.pan || request.tilt) {
        text = "continuouspantiltmove=" + (request.pan ? std::to_string(*request.pan) : "?") + "," +
               (request.tilt ? std::to_string(*request.tilt) : "?");
    }
    if (request.zoom)
        text += (text.empty() ? "" : "&") + ("continuouszoommove=" + std::to_string(*request.zoom));
    return text;
}

// One joystick over a simulated controller, with its real send thread, and the camera.
class PtzRoad {
  public:
    PtzRoad() {
        // The joystick writes a trace each time it takes a completion in: that is
        // the moment it knows what the camera runs.
        LogTesting::Reset();
        LogTesting::SetDebugOutputHook([events = myEvents](std::string_view line) {
            const std::size_t at = line.find("PTZ command to server (");
            if (at != std::string_view::npos) {
                const std::size_t open = line.find('(', at);
                events->Add("sent " +
                            std::string(line.substr(open + 1, line.find(')', open) - open - 1)));
            }
        });
    }
    ~PtzRoad() {
        myJoystick.reset();  // may still send its stop to the camera
        myCamera.reset();
        LogTesting::SetDebugOutputHook({});
        LogTesting::Reset();
    }

    void StartCamera(CameraSimulatorOptions options = {}) {
        myCamera = std::make_unique<CameraSimulator>(std::move(options));
        ASSERT_EQ(myCamera->Start(), S_OK);
    }

    // A started joystick over controller `instance` of `world`, listeners attached,
    // with short poll and network time-outs and the camera's PTZ URL (or `url`).
    void CreateJoystick(std::shared_ptr<SimInputWorld> world, const Guid& instance,
                        const std::string& url = {}) {
        myWorld = std::move(world);
        std::unique_ptr<InputDevice> device;
        ASSERT_EQ(myWorld->CreateInputSystem()->CreateDevice(instance, device), S_OK);
        myJoystick = std::make_unique<Joystick>(std::move(device), 1000);
        ASSERT_EQ(myJoystick->InitDevice(), S_OK);
        ASSERT_EQ(myJoystick->Init(), S_OK);
        auto events = myEvents;
        myJoystick->AddStatusListener(
            [events](auto, std::int32_t from, std::int32_t to) {
                events->Add("status " + std::to_string(from) + " " + std::to_string(to));
            },
            this);
        myJoystick->AddMoveListener(
            [events](auto, std::int32_t x, std::int32_t y, std::int32_t z) {
                events->Add("move " + std::to_string(x) + "," + std::to_string(y) + "," +
                            std::to_string(z));
            },
            this);
        myJoystick->AddErrorListener(
            [events](auto, HRESULT code, const std::string& text) {
                events->Add("error " + std::to_string(code) + " " + text);
            },
            this);
        myJoystick->SetPollInterval(5);
        myJoystick->SetNetworkTimeout(1000);
        myJoystick->SetPTZControlURL(SharedText(url.empty() ? Url(kPtzPath) : url));
    }

    // A programmatic controller with X, Y, Z and a twist, all centred.
    void CreateJoystick(const std::string& url = {}) {
        auto world = SimInputWorld::Create(myClock);
        SimJoystickSpec spec;
        spec.name = "Road Stick";
        spec.instanceGuid = kStick;
        spec.axes = {SimAxis::kX, SimAxis::kY, SimAxis::kZ, SimAxis::kRz};
        std::string error;
        ASSERT_TRUE(world->AddJoystick(spec, error)) << error;
        CreateJoystick(std::move(world), kStick, url);
    }

    // Activated, and the controller read for the first time.
    void Activate() {
        ASSERT_EQ(myJoystick->Activate(), S_OK);
        ASSERT_TRUE(myEvents->WaitFor("status 4 7"));
    }

    void Deactivate() {
        ASSERT_EQ(myJoystick->DeActivate(), S_OK);
        ASSERT_TRUE(myEvents->WaitFor("status 7 3"));  // the send thread has stopped
    }

    // Moves an axis and waits until the camera has answered `requests` requests in all.
    void MoveTo(SimAxis axis, std::int32_t position, std::size_t requests) {
        ASSERT_TRUE(myWorld->SetAxis(kStick, axis, position));
        ASSERT_TRUE(myCamera->WaitForRequests(requests, kWait))
            << SimAxisName(axis) << " at " << position;
    }

    std::string Url(const std::string& pathAndQuery) const {
        return myCamera->BaseUrl() + pathAndQuery;
    }

    std::vector<std::string> CameraCommands() const {
        std::vector<std::string> commands;
        for (const auto& request : myCamera->Requests()) commands.push_back(Commands(request));
        return commands;
    }

    ManualTickClock myClock;
    std::shared_ptr<Events> myEvents = std::make_shared<Events>();
    std::unique_ptr<CameraSimulator> myCamera;
    std::shared_ptr<SimInputWorld> myWorld;
    std::unique_ptr<Joystick> myJoystick;
};

const std::string kSendError = "error " + std::to_string(JOYSTICK_E_FAILED_SEND) + " ";

TEST(PtzRoadTest, EveryAxisDrivesItsCameraAxisAndItsReleaseStopsIt) {
    struct Case {
        SimAxis axis;
        std::int32_t position;
        const char* moved;
        const char* released;
    } const cases[] = {
        {SimAxis::kX, 500, "continuouspantiltmove=37,0", "continuouspantiltmove=0,0"},
        {SimAxis::kX, -1000, "continuouspantiltmove=-100,0", "continuouspantiltmove=0,0"},
        // Forward (negative Y) tilts up.
        {SimAxis::kY, -1000, "continuouspantiltmove=0,100", "continuouspantiltmove=0,0"},
        {SimAxis::kY, 500, "continuouspantiltmove=0,-37", "continuouspantiltmove=0,0"},
        {SimAxis::kZ, -500, "continuouszoommove=-37", "continuouszoommove=0"},
        // The twist drives zoom when it is deflected further than Z.
        {SimAxis::kRz, 999, "continuouszoommove=100", "continuouszoommove=0"},
    };
    PtzRoad road;
    ASSERT_NO_FATAL_FAILURE(road.StartCamera());
    ASSERT_NO_FATAL_FAILURE(road.CreateJoystick());
    ASSERT_NO_FATAL_FAILURE(road.Activate());

    std::vector<std::string> expected;
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(road.MoveTo(c.axis, c.position, expected.size() + 1));
        ASSERT_NO_FATAL_FAILURE(road.MoveTo(c.axis, 0, expected.size() + 2));
        expected.insert(expected.end(), {c.moved, c.released});
    }
    // Every completion is in: nothing is outstanding that could still be sent.
    ASSERT_TRUE(road.myEvents->WaitFor("sent ", expected.size()));
    EXPECT_EQ(road.CameraCommands(), expected);
    for (const auto& request : road.myCamera->Requests()) {
        EXPECT_EQ(request.path, kPtzPath);
        EXPECT_EQ(request.status, 204);
    }
    EXPECT_TRUE(road.myEvents->Matching("error").empty());
}

TEST(PtzRoadTest, CommandsJoinTheUrlWithOrWithoutAQuery) {
    struct Case {
        const char* url;
        const char* path;
    } const cases[] = {
        {"/plain", "/plain"},
        {"/query?camera=1", "/query"},
        {"/amp?camera=1&", "/amp"},
        {"/mark?", "/mark"},
    };
    PtzRoad road;
    ASSERT_NO_FATAL_FAILURE(road.StartCamera());
    ASSERT_NO_FATAL_FAILURE(road.CreateJoystick());
    ASSERT_NO_FATAL_FAILURE(road.Activate());
    std::size_t count = 0;
    for (const Case& c : cases) {
        road.myJoystick->SetPTZControlURL(SharedText(road.Url(c.url)));
        ASSERT_NO_FATAL_FAILURE(road.MoveTo(SimAxis::kX, 500, ++count));
        ASSERT_NO_FATAL_FAILURE(road.MoveTo(SimAxis::kX, 0, ++count));
    }
    const auto requests = road.myCamera->Requests();
    ASSERT_EQ(requests.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        // A query the camera could not read would lose the speeds or get 400.
        EXPECT_EQ(requests[i].path, cases[i / 2].path);
        EXPECT_EQ(Commands(requests[i]),
                  i % 2 == 0 ? "continuouspantiltmove=37,0" : "continuouspantiltmove=0,0")
            << cases[i / 2].url;
        EXPECT_EQ(requests[i].status, 204) << cases[i / 2].url;
    }
}

TEST(PtzRoadTest, AnErrorPageIsReportedWithItsTitleAndRetriedAtOnce) {
    PtzRoad road;
    CameraSimulatorOptions options;
    options.failEvery = 2;  // the release is refused once
    ASSERT_NO_FATAL_FAILURE(road.StartCamera(options));
    ASSERT_NO_FATAL_FAILURE(road.CreateJoystick());
    ASSERT_NO_FATAL_FAILURE(road.Activate());
    ASSERT_NO_FATAL_FAILURE(road.MoveTo(SimAxis::kX, 500, 1));
    ASSERT_NO_FATAL_FAILURE(road.MoveTo(SimAxis::kX, 0, 3));

    ASSERT_TRUE(road.myEvents->WaitFor(kSendError));
    ASSERT_TRUE(road.myEvents->WaitFor("sent 0,0,0"));
    EXPECT_EQ(road.myEvents->Matching("error"),
              std::vector<std::string>{kSendError + "404 not found"});  // the title, lower-cased
    const auto requests = road.myCamera->Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(road.CameraCommands(),
              (std::vector<std::string>{"continuouspantiltmove=37,0", "continuouspantiltmove=0,0",
                                        "continuouspantiltmove=0,0"}));
    EXPECT_EQ(requests[1].status, 404);
    EXPECT_EQ(requests[2].status, 204);
    EXPECT_EQ(road.myCamera->State().panSpeed, 0);
}

// A camera that never answers: a loopback port whose connections the kernel takes
// in and nobody serves.
class SilentCamera {
  public:
    SilentCamera() : myFd(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (myFd >= 0 && bind(myFd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            listen(myFd, 16) == 0 &&
            getsockname(myFd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            myPort = ntohs(address.sin_port);
        }
    }
    ~SilentCamera() {
        if (myFd >= 0)
            close(myFd);
    }
    std::uint16_t Port() const { return myPort; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(myPort) + kPtzPath; }

  private:
    int myFd;
    std::uint16_t myPort = 0;
};

// The joystick's network time-out bounds each attempt, so a camera that does not
// answer is reported and the speeds are tried again at once, again and again.
TEST(PtzRoadTest, ACameraThatDoesNotAnswerInTimeIsReportedAndRetried) {
    SilentCamera camera;
    ASSERT_NE(camera.Port(), 0);
    PtzRoad road;
    ASSERT_NO_FATAL_FAILURE(road.CreateJoystick(camera.Url()));
    road.myJoystick->SetNetworkTimeout(200);
    ASSERT_NO_FATAL_FAILURE(road.Activate());
    ASSERT_TRUE(road.myWorld->SetAxis(kStick, SimAxis::kX, 500));
    ASSERT_TRUE(road.myEvents->WaitFor(kSendError, 2));
    EXPECT_TRUE(road.myEvents->Matching("sent").empty());
}

TEST(PtzRoadTest, DeactivationWhileMovingStopsPanAndTilt) {
    struct Case {
        SimAxis axis;
        const char* moving;
        int zoomSpeedAfter;  // the stop leaves the zoom as it was
    } const cases[] = {
        {SimAxis::kX, "continuouspantiltmove=37,0", 0},
        {SimAxis::kZ, "continuouszoommove=37", 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SimAxisName(c.axis));
        PtzRoad road;
        ASSERT_NO_FATAL_FAILURE(road.StartCamera());
        ASSERT_NO_FATAL_FAILURE(road.CreateJoystick());
        ASSERT_NO_FATAL_FAILURE(road.Activate());
        ASSERT_NO_FATAL_FAILURE(road.MoveTo(c.axis, 500, 1));
        ASSERT_TRUE(road.myEvents->WaitFor("sent "));
        ASSERT_NO_FATAL_FAILURE(road.Deactivate());
        EXPECT_EQ(road.CameraCommands(),
                  (std::vector<std::string>{c.moving, "continuouspantiltmove=0,0"}));
        const CameraState state = road.myCamera->State();
        EXPECT_EQ(state.panSpeed, 0);
        EXPECT_EQ(state.tiltSpeed, 0);
        EXPECT_EQ(state.zoomSpeed, c.zoomSpeedAfter);
    }
}

// The camera has taken the first request in but not answered it yet when the
// joystick is deactivated: the camera may run those speeds, so it gets the stop.
// What was written off then never goes out: after the next activation only a new
// move of the stick is sent.
TEST(PtzRoadTest, DeactivationDuringARequestStopsTheCameraAndSendsNothingStale) {
    PtzRoad road;
    CameraSimulatorOptions options;
    options.onRequest =
        [&road, first = std::make_shared<std::atomic<bool>>(true)](const CameraRequestRecord&) {
            if (!first->exchange(false))
                return;
            road.myEvents->Add("camera holds its answer");
            road.myCamera->WaitForArrivals(2, kWait);
        };
    ASSERT_NO_FATAL_FAILURE(road.StartCamera(std::move(options)));
    ASSERT_NO_FATAL_FAILURE(road.CreateJoystick());
    ASSERT_NO_FATAL_FAILURE(road.Activate());
    ASSERT_TRUE(road.myWorld->SetAxis(kStick, SimAxis::kX, 500));
    ASSERT_TRUE(road.myEvents->WaitFor("camera holds its answer"));
    ASSERT_NO_FATAL_FAILURE(road.Deactivate());
    ASSERT_TRUE(road.myCamera->WaitForRequests(2, kWait));
    EXPECT_EQ(road.myCamera->State().panSpeed, 0);

    ASSERT_EQ(road.myJoystick->Activate(), S_OK);
    ASSERT_TRUE(road.myEvents->WaitFor("status 3 7"));
    ASSERT_NO_FATAL_FAILURE(road.MoveTo(SimAxis::kX, 750, 3));
    ASSERT_TRUE(road.myEvents->WaitFor("sent 65,0,0"));
    // The held answer and the stop are recorded in either order.
    std::vector<std::string> commands = road.CameraCommands();
    ASSERT_EQ(commands.size(), 3u);
    std::sort(commands.begin(), commands.begin() + 2);
    EXPECT_EQ(commands,
              (std::vector<std::string>{"continuouspantiltmove=0,0", "continuouspantiltmove=37,0",
                                        "continuouspantiltmove=65,0"}));
}

TEST(PtzRoadTest, AnOverlongUrlSendsNothingEver) {
    PtzRoad road;
    ASSERT_NO_FATAL_FAILURE(road.StartCamera());
    ASSERT_NO_FATAL_FAILURE(road.CreateJoystick());
    ASSERT_NO_FATAL_FAILURE(road.Activate());
    ASSERT_NO_FATAL_FAILURE(road.MoveTo(SimAxis::kX, 500, 1));
    ASSERT_TRUE(road.myEvents->WaitFor("sent 37,0,0"));

    std::string url = road.Url("/");
    url.append(961 - url.size(), 'p');
    road.myJoystick->SetPTZControlURL(SharedText(url));
    // Neither the release, nor a later move, nor the stop of the deactivation goes out.
    ASSERT_TRUE(road.myWorld->SetAxis(kStick, SimAxis::kX, 0));
    ASSERT_TRUE(road.myEvents->WaitFor("move 0,0,0"));
    ASSERT_TRUE(road.myWorld->SetAxis(kStick, SimAxis::kX, 750));
    ASSERT_TRUE(road.myEvents->WaitFor("move 750,0,0"));
    ASSERT_NO_FATAL_FAILURE(road.Deactivate());
    EXPECT_EQ(road.CameraCommands(), std::vector<std::string>{"continuouspantiltmove=37,0"});
    EXPECT_TRUE(road.myEvents->Matching("error").empty());
}

TEST(PtzRoadTest, DigestCredentialsFromThePropertiesAreAccepted) {
    PtzRoad road;
    CameraSimulatorOptions options;
    options.auth = CameraAuth::kDigest;
    options.user = "operator";
    options.password = "s3cret";
    ASSERT_NO_FATAL_FAILURE(road.StartCamera(options));
    ASSERT_NO_FATAL_FAILURE(road.CreateJoystick());
    road.myJoystick->SetUsername(SharedText("operator"));
    road.myJoystick->SetPassword(SharedText("s3cret"));
    ASSERT_NO_FATAL_FAILURE(road.Activate());
    ASSERT_TRUE(road.myWorld->SetAxis(kStick, SimAxis::kX, 500));
    ASSERT_TRUE(road.myEvents->WaitFor("sent 37,0,0"));
    ASSERT_TRUE(road.myWorld->SetAxis(kStick, SimAxis::kY, -1000));
    ASSERT_TRUE(road.myEvents->WaitFor("sent 37,100,0"));
    ASSERT_TRUE(road.myWorld->SetAxis(kStick, SimAxis::kX, 0));
    ASSERT_TRUE(road.myEvents->WaitFor("sent 0,100,0"));

    EXPECT_TRUE(road.myEvents->Matching("error").empty());
    std::vector<std::string> accepted;
    for (const auto& request : road.myCamera->Requests()) {
        if (request.status == 204) {
            EXPECT_EQ(request.auth, "digest");
            accepted.push_back(Commands(request));
        } else {
            EXPECT_EQ(request.status, 401);  // a challenge, answered by the next request
        }
    }
    EXPECT_EQ(accepted, (std::vector<std::string>{"continuouspantiltmove=37,0",
                                                  "continuouspantiltmove=37,100",
                                                  "continuouspantiltmove=0,100"}));
}

TEST(PtzRoadTest, AnUnpluggedControllerStopsTheCamera) {
    PtzRoad road;
    ASSERT_NO_FATAL_FAILURE(road.StartCamera());
    std::string error;
    auto world = LoadSimScenarioFile(VJM_UNPLUG_SCENARIO, road.myClock, error);
    ASSERT_NE(world, nullptr) << error;
    ASSERT_NO_FATAL_FAILURE(road.CreateJoystick(world, kStick));
    ASSERT_NO_FATAL_FAILURE(road.Activate());
    ASSERT_TRUE(road.myCamera->WaitForRequests(1, kWait));

    road.myClock.Set(100);  // the controller is unplugged
    ASSERT_TRUE(road.myCamera->WaitForRequests(2, kWait));
    ASSERT_TRUE(road.myEvents->WaitFor("status 7 5"));
    ASSERT_TRUE(road.myEvents->WaitFor("sent 0,0,0"));
    EXPECT_EQ(road.CameraCommands(),
              (std::vector<std::string>{"continuouspantiltmove=37,0&continuouszoommove=-37",
                                        "continuouspantiltmove=0,0&continuouszoommove=0"}));
    const CameraState state = road.myCamera->State();
    EXPECT_EQ(state.panSpeed, 0);
    EXPECT_EQ(state.zoomSpeed, 0);
}

}  // namespace
}  // namespace vjm
