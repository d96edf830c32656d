// The PTZ send thread against the simulated camera: request texts, completion
// commands, the stop request and the authentication that carries across requests.
#include "joystick/SendThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "camera/CameraSimulator.h"
#include "core/MainThread.h"
#include "joystick/JoystickCommands.h"

namespace vjm {
namespace {

using namespace std::chrono_literals;

// Stands in for the joystick: records the completion commands the sender posts.
class CompletionRecorder final : public MainThread {
  public:
    // One recorded command reduced to plain values, so tests read copies and never hold the
    // command pointer. Fields that the command type does not carry stay zero or empty.
    struct Completion {
        std::uint32_t id;
        std::int32_t pan, tilt, zoom;
        std::string errorText;
    };

    CompletionRecorder() { Start(); }
    // Stops here rather than in the base destructor because ExecuteCommand uses myLock, myChanged
    // and myCompletions, which are destroyed as soon as this body ends.
    ~CompletionRecorder() override { StopForDestruction(); }

    // Waits until `count` completions exist in total since construction, not `count` new ones, so
    // a test's second wait passes 2. Returns false after five seconds.
    bool WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> hold(myLock);
        return myChanged.wait_for(hold, 5s, [&] { return myCompletions.size() >= count; });
    }
    std::vector<Completion> Completions() {
        std::lock_guard<std::mutex> hold(myLock);
        return myCompletions;
    }

  protected:
    // The id decides the cast, so an id must go with its command type. A command with another id
    // is still recorded, with the id alone, which lets a test post a marker of its own.
    HRESULT ExecuteCommand(CommandItem* command) override {
        Completion completion{command->id, 0, 0, 0, {}};
        if (command->id == kMoveSentCommandId) {
            auto* sent = static_cast<MoveSentCommand*>(command);
            completion.pan = sent->pan;
            completion.tilt = sent->tilt;
            completion.zoom = sent->zoom;
        } else if (command->id == kSendErrorCommandId) {
            completion.errorText = static_cast<SendErrorCommand*>(command)->text.Narrow();
        }
        // Taken only once the completion is built, so the lock covers just the append and the
        // wake-up.
        std::lock_guard<std::mutex> hold(myLock);
        myCompletions.push_back(completion);
        myChanged.notify_all();
        return S_OK;
    }
    HRESULT ExecuteRequest(Request*) override { return E_NOTIMPL; }

  private:
    std::mutex myLock;
    std::condition_variable myChanged;
    std::vector<Completion> myCompletions;
};

// In the mask, 1 or 2 selects the pan/tilt command, which carries both speeds, and 4 selects zoom.
// Mask 1 with 10, 3, 0 therefore gives "continuouspantiltmove=10,3" and no zoom part.
MoveValues Speeds(std::uint32_t mask, int pan, int tilt, int zoom) {
    return MoveValues{mask, {pan, tilt, zoom}};
}

// The joining character depends on the URL: '?' when it has no query, '&' after an existing one,
// and nothing when it already ends in either. An empty mask or an empty URL gives an empty text.
TEST(SendThreadRequestTextTest, JoinsTheCommandsToTheUrl) {
    struct Case {
        const char* url;
        MoveValues move;
        const char* expected;  // "" when nothing may be sent
    } const cases[] = {
        {"http://cam/ptz", Speeds(7, 37, -20, 0),
         "http://cam/ptz?continuouspantiltmove=37,-20&continuouszoommove=0"},
        {"http://cam/ptz?camera=1", Speeds(4, 0, 0, 5),
         "http://cam/ptz?camera=1&continuouszoommove=5"},
        {"http://cam/ptz?camera=1&", Speeds(1, 10, 3, 0),
         "http://cam/ptz?camera=1&continuouspantiltmove=10,3"},
        {"http://cam/ptz?", Speeds(2, 0, -100, 0), "http://cam/ptz?continuouspantiltmove=0,-100"},
        {"http://cam/ptz", Speeds(0, 1, 2, 3), ""},
        {"", Speeds(7, 1, 2, 3), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendThread::BuildRequestText(SharedText(c.url), c.move), c.expected) << c.url;
    }
    // The prefix has 11 characters, so 949 more make exactly 960, the longest URL accepted. One
    // more "a" makes 961 and the text comes back empty.
    const std::string longest = "http://cam/" + std::string(960 - 11, 'a');
    EXPECT_FALSE(SendThread::BuildRequestText(SharedText(longest), Speeds(1, 1, 0, 0)).empty());
    EXPECT_TRUE(
        SendThread::BuildRequestText(SharedText(longest + "a"), Speeds(1, 1, 0, 0)).empty());
}

class SendThreadCameraTest : public ::testing::Test {
  protected:
    // The camera has to run before the sender is set up, because its base URL goes into the
    // sender's URL. The helper returns void because ASSERT macros need that.
    void StartCamera(CameraSimulatorOptions options) {
        myCamera = std::make_unique<CameraSimulator>(std::move(options));
        ASSERT_TRUE(Succeeded(myCamera->Start()));
        mySender.SetNetworkTimeout(3000);
        mySender.SetUrl(SharedText(myCamera->BaseUrl() + "/axis-cgi/com/ptz.cgi"));
        ASSERT_TRUE(Succeeded(mySender.Activate(&myOwner)));
    }

    // Members are destroyed in reverse order: the sender goes first, then the camera, and last the
    // owner whose address the sender was given.
    CompletionRecorder myOwner;
    std::unique_ptr<CameraSimulator> myCamera;
    SendThread mySender;
};

TEST_F(SendThreadCameraTest, AcknowledgedMovesPostTheSpeedsSent) {
    StartCamera({});
    mySender.Send(Speeds(3, 37, 0, 0));
    ASSERT_TRUE(myOwner.WaitFor(1));
    // Pan is still 37 here, but mask 4 selects zoom only, so the second request must carry no pan
    // at all.
    mySender.Send(Speeds(4, 37, 0, -50));
    ASSERT_TRUE(myOwner.WaitFor(2));

    const auto completions = myOwner.Completions();
    EXPECT_EQ(completions[0].id, kMoveSentCommandId);
    EXPECT_EQ(completions[0].pan, 37);
    EXPECT_EQ(completions[1].zoom, -50);
    const auto requests = myCamera->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].pan, 37);
    EXPECT_EQ(requests[0].tilt, 0);
    // An axis missing from the query is recorded as an empty optional, which differs from a
    // recorded speed of 0.
    EXPECT_FALSE(requests[0].zoom);
    EXPECT_FALSE(requests[1].pan);
    EXPECT_EQ(requests[1].zoom, -50);
}

TEST_F(SendThreadCameraTest, AnErrorPageBecomesASendErrorWithItsTitle) {
    CameraSimulatorOptions options;
    // With 1, every request is answered with the error page, so the first move already fails.
    options.failEvery = 1;
    StartCamera(options);
    mySender.Send(Speeds(3, 10, 10, 0));
    ASSERT_TRUE(myOwner.WaitFor(1));
    const auto completion = myOwner.Completions()[0];
    EXPECT_EQ(completion.id, kSendErrorCommandId);
    EXPECT_FALSE(completion.errorText.empty());
}

TEST_F(SendThreadCameraTest, DeactivationStopsPanAndTiltOnly) {
    StartCamera({});
    mySender.Send(Speeds(7, 20, 30, 40));
    ASSERT_TRUE(myOwner.WaitFor(1));
    // The stop request sets pan and tilt to 0 and leaves zoom out, so a running zoom is not
    // touched. The test waits on the camera for it, as the second request after the move.
    mySender.Deactivate(true);
    ASSERT_TRUE(myCamera->WaitForRequests(2, 5s));
    const auto stop = myCamera->Requests()[1];
    EXPECT_EQ(stop.pan, 0);
    EXPECT_EQ(stop.tilt, 0);
    EXPECT_FALSE(stop.zoom);

    // Without the stop flag nothing more is sent.
    ASSERT_TRUE(Succeeded(mySender.Activate(&myOwner)));
    // The total stays at the two requests from before, so neither activating again nor this call
    // adds one.
    mySender.Deactivate(false);
    EXPECT_EQ(myCamera->Requests().size(), 2u);
}

TEST_F(SendThreadCameraTest, ARequestAbortedByDeactivationReportsNothing) {
    CameraSimulatorOptions options;
    // Longer than the sender's 3000 ms network timeout, so no answer can arrive before the
    // deactivation below.
    options.delayMs = 5000;
    StartCamera(options);
    mySender.Send(Speeds(3, 10, 0, 0));
    // Arrivals count requests that are still unanswered, so the deactivation hits one in flight.
    // Waiting for finished requests would sit out the delay.
    ASSERT_TRUE(myCamera->WaitForArrivals(1, 5s));
    mySender.Deactivate(false);

    // Completions and this marker reach the owner in posting order.
    constexpr std::uint32_t kMarkerId = 99;
    // Shows that nothing was posted without sleeping: a completion from the aborted request would
    // be queued ahead of the marker and take index 0.
    myOwner.Post(new CommandItem(kMarkerId, kCommandPriority));
    ASSERT_TRUE(myOwner.WaitFor(1));
    EXPECT_EQ(myOwner.Completions()[0].id, kMarkerId);
}

TEST_F(SendThreadCameraTest, DigestCredentialsAreAcceptedOnEveryRequest) {
    CameraSimulatorOptions options;
    options.auth = CameraAuth::kDigest;
    options.user = "operator";
    options.password = "s3cret";
    StartCamera(options);
    mySender.SetUserName(SharedText("operator"));
    mySender.SetPassword(SharedText("s3cret"));
    for (int i = 1; i <= 3; ++i) {
        mySender.Send(Speeds(1, i, 0, 0));
        // Waiting for the running total after each send keeps the three moves apart, so each one
        // goes through a request of its own.
        ASSERT_TRUE(myOwner.WaitFor(static_cast<std::size_t>(i)));
    }
    for (const auto& completion : myOwner.Completions()) {
        EXPECT_EQ(completion.id, kMoveSentCommandId) << completion.errorText;
    }
    int accepted = 0;
    // Adds 1 for each request accepted with digest. Requests that were only challenged do not
    // count, so the camera may have recorded more than three.
    for (const auto& request : myCamera->Requests()) accepted += request.auth == "digest";
    EXPECT_EQ(accepted, 3);
}

TEST_F(SendThreadCameraTest, AnOverlongUrlNeverSends) {
    StartCamera({});
    // The 961 characters exceed the 960 limit by themselves, whatever the length of the base URL.
    // Neither the move nor the stop asked for by Deactivate(true) then has a text to send.
    mySender.SetUrl(SharedText(myCamera->BaseUrl() + "/" + std::string(961, 'p')));
    mySender.Send(Speeds(3, 10, 0, 0));
    mySender.Deactivate(true);
    EXPECT_TRUE(myCamera->Requests().empty());
    EXPECT_TRUE(myOwner.Completions().empty());
}

}  // namespace
}  // namespace vjm
