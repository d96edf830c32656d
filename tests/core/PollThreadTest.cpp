/*
 * Tests the worker that polls an input device through a Branch and posts a done command to its
 * owner when it ends by itself. The owner is a RecordingThread, so both the polls and the done
 * command can be read from its list of executed ids. Whether a failing branch ends the loop
 * depends on the kind of device chosen in the constructor. The remaining tests cover stopping: a
 * branch that ignores the stop is abandoned after a timeout, and one that waits on the stop signal
 * ends normally.
 */
#include "core/PollThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "TestThreads.h"
#include "diagnostics/LogTesting.h"

namespace vjm {
namespace {

using testing::Gate;
using testing::RecordingThread;

// Collects the debug output while alive.
class LogCapture {
  public:
    // The hook keeps a pointer to this object and can be called from several threads, hence the
    // lock. The tests declare the capture before their threads, so it is destroyed after them.
    LogCapture() {
        LogTesting::SetDebugOutputHook([this](std::string_view text) {
            std::lock_guard<std::mutex> lock(myMutex);
            myLines.emplace_back(text);
        });
    }
    ~LogCapture() { LogTesting::SetDebugOutputHook({}); }
    int Count(std::string_view needle) {
        std::lock_guard<std::mutex> lock(myMutex);
        int count = 0;
        // Adds 1 for each line that contains the text, however often it occurs in that line.
        for (const std::string& line : myLines) count += line.find(needle) != std::string::npos;
        return count;
    }

  private:
    std::mutex myMutex;
    std::vector<std::string> myLines;
};

// Makes polls countable: each one posts command 31 to the owner, then returns the result chosen by
// the test.
class CountingBranch : public PollThread::Branch {
  public:
    explicit CountingBranch(HRESULT result) : myResult(result) {}
    HRESULT Poll(PollThread& thread) override {
        if (MainThread* owner = thread.GetOwner())
            owner->Post(new CommandItem(31, kCommandPriority));
        return myResult;
    }

  private:
    HRESULT myResult;
};

TEST(PollThreadTest, FrameRunsTheBranchOfItsKind) {
    struct Case {
        const char* name;
        bool joystick, keypad;
        bool withBranch;
        HRESULT branchResult;
        bool stopsByItself;
    };
    // An E_FAIL from the branch ends the joystick and jog dial loops, but the keypad loop ignores
    // it. The joystick without a branch ends before any poll.
    const Case cases[] = {
        {"joystick without device interface", true, false, false, S_OK, true},
        {"joystick branch failing", true, false, true, E_FAIL, true},
        {"jog dial result passes through", false, false, true, E_FAIL, true},
        {"keypad always goes on", false, true, true, E_FAIL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        RecordingThread owner;
        ASSERT_EQ(owner.Start(), S_OK);
        std::unique_ptr<PollThread::Branch> branch;
        if (c.withBranch)
            branch = std::make_unique<CountingBranch>(c.branchResult);
        std::unique_ptr<PollThread> poll =
            c.joystick ? std::make_unique<PollThread>(std::move(branch))
                       : std::make_unique<PollThread>(std::move(branch), c.keypad, false, "id");
        EXPECT_EQ(poll->GetStopTimeout(), PollThread::kPollStopTimeoutMs);
        ASSERT_EQ(poll->Start(1, &owner, new CommandItem(99, kCommandPriority), 0), S_OK);
        const std::size_t polls = c.withBranch ? 1 : 0;
        if (c.stopsByItself) {
            // Waits for the polls plus the done command: 1 + 1 with a branch, 0 + 1 without. The
            // done command 99 must come last.
            ASSERT_TRUE(owner.WaitForExecuted(polls + 1));
            EXPECT_EQ(owner.ExecutedIds().back(), 99u);
        } else {
            // Three polls show that the loop went on after the first E_FAIL.
            ASSERT_TRUE(owner.WaitForExecuted(3));  // still polling
            EXPECT_EQ(poll->Stop(), 0);
            // Counted after Stop has ended the thread, so that a round still under way at the
            // third command is finished.
            EXPECT_GE(log.Count(":_:Return pollThread"), 3);
        }
    }
}

TEST(PollThreadTest, BranchThatNeverReturnsIsAbandonedAtTheStopTimeout) {
    class StuckBranch : public PollThread::Branch {
      public:
        Gate entered, release;
        HRESULT Poll(PollThread&) override {
            entered.Open();
            release.WaitOpen();
            return 1;
        }
    };
    LogCapture log;
    RecordingThread owner;
    ASSERT_EQ(owner.Start(), S_OK);
    auto branch = std::make_unique<StuckBranch>();
    // Ownership of the branch moves into the poll thread, so this plain pointer is how the test
    // still reaches the gates.
    StuckBranch* stuck = branch.get();
    PollThread poll(std::move(branch), true, false, "k");
    poll.SetStopTimeout(20);
    ASSERT_EQ(poll.Start(1, &owner, new CommandItem(99, kCommandPriority), 0), S_OK);
    stuck->entered.WaitOpen();
    EXPECT_EQ(poll.Stop(), 1);
    EXPECT_EQ(poll.GetState(), WorkerThread::kStateStopped);
    EXPECT_EQ(log.Count(":E:Terminate WorkerThread"), 1);
    stuck->release.Open();  // the abandoned thread leaves without posting its done command
    GetRequest probe(1);
    // The round trip lets the owner handle a request before its list is read; a done command 99 in
    // that list would fail the check.
    ASSERT_EQ(owner.SendRequest(&probe, 10000, false), S_OK);
    EXPECT_EQ(owner.ExecutedIds(), std::vector<std::uint32_t>{kGetRequestId});
}

TEST(PollThreadTest, GettBranchCanWaitOnTheStopSignal) {
    class WaitingBranch : public PollThread::Branch {
      public:
        // Nothing sets this event, so the stop signal alone can end the wait.
        Event message{Event::Mode::kAutoReset};
        HRESULT Poll(PollThread& thread) override {
            Event::WaitAny(message, thread.StopSignal(), kInfinite);
            return 1;
        }
    };
    PollThread poll(std::make_unique<WaitingBranch>(), false, true, "gett");
    EXPECT_TRUE(poll.IsGett());
    EXPECT_EQ(poll.GetDeviceIdentity(), "gett");
    // This thread has neither an owner nor a done command; both may be null.
    ASSERT_EQ(poll.Start(30, nullptr, nullptr, 0), S_OK);
    // Waits without limit, so if Stop failed to raise the signal this test would hang rather than
    // fail.
    EXPECT_EQ(poll.Stop(kInfinite), 0);  // ends without being abandoned
}

}  // namespace
}  // namespace vjm
