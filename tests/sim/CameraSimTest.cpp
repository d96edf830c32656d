/*
 * Checks the camera simulator over loopback HTTP without authentication: query parsing, movement,
 * injected failures, request records and the callback. The fixture gives the camera a clock that
 * moves only when a test adds to it, so positions and record times are exact numbers. Tests then
 * compare the HTTP status with the camera's state and its records. The lifecycle tests create
 * their own simulators because they check starting, stopping and port use themselves.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "camera/CameraSimulator.h"

namespace vjm {
namespace {

using namespace std::chrono_literals;

constexpr auto kWait = 5s;  // only reached when something is broken

// A simulator on a free loopback port with a clock the test moves by hand.
class CameraSimTest : public ::testing::Test {
  protected:
    // Replaces any clock in `options` before the simulator is built from them. The port is known
    // only after Start, so the client comes last.
    void Start(CameraSimulatorOptions options = {}) {
        options.clockMs = [this] { return myNowMs.load(); };
        myCamera = std::make_unique<CameraSimulator>(std::move(options));
        ASSERT_EQ(myCamera->Start(), S_OK);
        myClient = std::make_unique<httplib::Client>("127.0.0.1", myCamera->Port());
        myClient->set_url_encode(false);  // send the target as a camera client writes it
    }
    // Returns -1 when no HTTP response came, which matches no expected status.
    int Get(const std::string& target) {
        const auto res = myClient->Get(target.c_str());
        return res ? res->status : -1;
    }

    // Does not start at 0, so the tests show that record times count from the camera's start:
    // after adding 250 a record says 250, not 10250.
    std::atomic<std::int64_t> myNowMs{10000};
    std::unique_ptr<CameraSimulator> myCamera;
    std::unique_ptr<httplib::Client> myClient;
};

TEST_F(CameraSimTest, MoveAnswers204AndTheCameraFollowsTheSpeeds) {
    Start();
    myNowMs += 250;
    EXPECT_EQ(Get("/axis-cgi/com/ptz.cgi?camera=1&continuouspantiltmove=40,-20&"
                  "continuouszoommove=10"),
              204);
    myNowMs += 500;
    CameraState state = myCamera->State();
    // Position is speed times seconds: 40 * 0.5 = 20, -20 * 0.5 = -10 and 10 * 0.5 = 5. The 250 ms
    // before the request add nothing because the camera stood still.
    EXPECT_DOUBLE_EQ(state.pan, 20.0);
    EXPECT_DOUBLE_EQ(state.tilt, -10.0);
    EXPECT_DOUBLE_EQ(state.zoom, 5.0);

    // Zoom alone leaves pan and tilt moving.
    EXPECT_EQ(Get("/ptz?continuouszoommove=0"), 204);
    myNowMs += 1000;
    state = myCamera->State();
    EXPECT_EQ(state.panSpeed, 40);
    EXPECT_EQ(state.tiltSpeed, -20);
    EXPECT_EQ(state.zoomSpeed, 0);
    // One more second at pan speed 40 adds 40 to the earlier 20, while zoom stays at 5 because its
    // speed is now 0.
    EXPECT_DOUBLE_EQ(state.pan, 60.0);
    EXPECT_DOUBLE_EQ(state.zoom, 5.0);

    const auto records = myCamera->Requests();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].timeMs, 250);
    EXPECT_EQ(records[0].method, "GET");
    EXPECT_EQ(records[0].path, "/axis-cgi/com/ptz.cgi");
    EXPECT_EQ(records[0].pan, 40);
    EXPECT_EQ(records[0].tilt, -20);
    EXPECT_EQ(records[0].zoom, 10);
    EXPECT_EQ(records[0].status, 204);
    EXPECT_EQ(records[0].auth, "none");
    // Pan was not in the query, so it is empty; the zoom of 0 below was sent and is a real stop.
    EXPECT_EQ(records[1].pan, std::nullopt);
    EXPECT_EQ(records[1].zoom, 0);
}

TEST_F(CameraSimTest, PostIsServedLikeGet) {
    Start();
    // The body is empty; the speeds are taken from the query in the URL, as with GET.
    const auto res = myClient->Post("/ptz?continuouspantiltmove=-5,5", "", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 204);
    EXPECT_EQ(myCamera->State().tiltSpeed, 5);
    EXPECT_EQ(myCamera->Requests().at(0).method, "POST");
}

TEST_F(CameraSimTest, BadQueriesGet400AndLeaveTheCameraAlone) {
    Start();
    // Missing or non-numeric values, an escaped leading space, speeds beyond 100 or below the
    // 32-bit range, a repeated parameter and broken percent escapes.
    const char* targets[] = {
        "/ptz?continuouspantiltmove=10",  "/ptz?continuouspantiltmove=10,",
        "/ptz?continuouspantiltmove=1,x", "/ptz?continuouspantiltmove=%201,2",
        "/ptz?continuouszoommove=101",    "/ptz?continuouszoommove=-2147483649",
        "/ptz?continuouszoommove",        "/ptz?continuouszoommove=1&continuouszoommove=2",
        "/ptz?continuouszoommove=%zz",    "/ptz?continuouszoommove=5%",
    };
    for (const char* target : targets) EXPECT_EQ(Get(target), 400) << target;
    EXPECT_EQ(Get("/ptz?continuouszoommove=%2B7"), 204);  // "+7", escaped

    const auto records = myCamera->Requests();
    // Refused requests are recorded too, hence one record per bad target plus the good one.
    ASSERT_EQ(records.size(), std::size(targets) + 1);
    EXPECT_EQ(records[0].status, 400);
    EXPECT_EQ(records[0].pan, std::nullopt);
    const CameraState state = myCamera->State();
    EXPECT_EQ(state.panSpeed, 0);
    // Only the last request took effect, so zoom is 7 and pan never moved.
    EXPECT_EQ(state.zoomSpeed, 7);
}

TEST_F(CameraSimTest, EveryNthRequestFailsWithATitledPage) {
    CameraSimulatorOptions options;
    options.failEvery = 2;
    Start(options);
    EXPECT_EQ(Get("/ptz?continuouszoommove=1"), 204);
    const auto failed = myClient->Get("/ptz?continuouszoommove=2");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 404);
    EXPECT_NE(failed->body.find("<title>404 Not Found</title>"), std::string::npos);
    EXPECT_EQ(Get("/ptz?continuouszoommove=3"), 204);
    EXPECT_EQ(myCamera->State().zoomSpeed, 3);
    EXPECT_EQ(myCamera->Requests().at(1).status, 404);
    // The record keeps the speed that was asked for, even though the answer was 404.
    EXPECT_EQ(myCamera->Requests().at(1).zoom, 2);
}

TEST_F(CameraSimTest, CallbackSeesEachRecordBeforeWaitersDo) {
    std::vector<std::string> lines;  // written by the callback, read after the wait
    std::mutex linesMutex;
    CameraSimulatorOptions options;
    options.onRequest = [&](const CameraRequestRecord& record) {
        std::lock_guard lock(linesMutex);
        lines.push_back(FormatRequestJson(record));
    };
    Start(options);
    myNowMs += 42;
    EXPECT_EQ(Get("/cam?continuouspantiltmove=3,-4"), 204);
    // The 204 alone does not show that the callback has finished; this wait does, because the
    // record reaches the callback before it reaches waiters.
    ASSERT_TRUE(myCamera->WaitForRequests(1, kWait));
    std::lock_guard lock(linesMutex);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], R"({"t_ms":42,"path":"/cam","pan":3,"tilt":-4,"zoom":null,"status":204,)"
                        R"("auth":"none"})");
}

TEST(CameraSimLifecycleTest, StopReturnsWhileADelayedRequestIsInFlight) {
    CameraSimulatorOptions options;
    // Ten minutes, far beyond kWait, so the client can only get its answer because Stop cuts the
    // delay short.
    options.delayMs = 600000;
    CameraSimulator camera(options);
    ASSERT_EQ(camera.Start(), S_OK);
    // Written by the client thread and read only after join, so it needs no lock.
    int status = 0;
    std::thread client([&] {
        httplib::Client cli("127.0.0.1", camera.Port());
        const auto res = cli.Get("/ptz?continuouszoommove=1");
        status = res ? res->status : -1;
    });
    ASSERT_TRUE(camera.WaitForArrivals(1, kWait));
    camera.Stop();
    // A second Stop has to be harmless.
    camera.Stop();
    client.join();
    EXPECT_EQ(status, 503);
    ASSERT_EQ(camera.Requests().size(), 1u);
    EXPECT_EQ(camera.Requests()[0].status, 503);
    // The interrupted move got 503 and was never applied, though it was recorded.
    EXPECT_EQ(camera.State().zoomSpeed, 0);
}

TEST(CameraSimLifecycleTest, PortsAreReportedAndATakenPortIsRefused) {
    CameraSimulator first({});
    ASSERT_EQ(first.Start(), S_OK);
    // No port was asked for, so this is the one actually bound.
    EXPECT_NE(first.Port(), 0);
    EXPECT_EQ(first.Start(), E_FAIL);

    CameraSimulatorOptions taken;
    taken.port = first.Port();
    CameraSimulator second(taken);
    EXPECT_EQ(second.Start(), E_FAIL);
    // Stop must also cope with a camera whose start failed.
    second.Stop();

    CameraSimulator never({});
    never.Stop();  // never started: nothing to do
}

TEST(CameraSimLifecycleTest, AuthModeNames) {
    // Names match in any letter case, and an unknown one gives an empty optional rather than a
    // default mode.
    EXPECT_EQ(ParseCameraAuth("none"), CameraAuth::kNone);
    EXPECT_EQ(ParseCameraAuth("Basic"), CameraAuth::kBasic);
    EXPECT_EQ(ParseCameraAuth("DIGEST"), CameraAuth::kDigest);
    EXPECT_EQ(ParseCameraAuth("ntlm"), std::nullopt);
}

}  // namespace
}  // namespace vjm
