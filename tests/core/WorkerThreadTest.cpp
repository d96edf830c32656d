/*
 * Checks the timing and state changes of WorkerThread through two subclasses that override its
 * hooks. ClockedWorker replaces both the clock and the wait, so intervals are compared as exact
 * numbers without sleeping. GatedWorker runs in real time and holds its first pass at a gate, so
 * that requests land while the thread is known to be inside DoWork. Tests read plain members of a
 * worker only after WaitUntilIdle, and use atomics and events while its thread runs.
 */
#include "core/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "TestThreads.h"

namespace vjm {
namespace {

using testing::Gate;
using testing::RecordingThread;

// Runs its loop on a manual clock: each DoWork "takes" workMs, each wait "takes"
// what was asked, and after `passes` calls DoWork fails, which ends the thread.
class ClockedWorker : public WorkerThread {
  public:
    ClockedWorker(std::uint32_t workMs, int passes) : myWorkMs(workMs), myPasses(passes) {
        SetTickClock(&myTick);
    }
    // The thread calls the overrides below and uses myTick, so it has to end here, before this
    // class's members and overrides are gone; the base destructor would be too late.
    ~ClockedWorker() override { StopForDestruction(); }

    std::vector<std::uint32_t> starts;  // tick at each DoWork start; read after the thread ended
    std::vector<std::uint32_t> waits;
    std::function<void(int pass)> onPass;

  protected:
    HRESULT DoWork() override {
        starts.push_back(myTick.Now());
        if (onPass)
            onPass(static_cast<int>(starts.size()));
        myTick.Advance(myWorkMs);
        return static_cast<int>(starts.size()) >= myPasses ? E_FAIL : S_OK;
    }
    // Moves the clock on instead of blocking, then polls the stop signal with a zero timeout, so a
    // stop request is still noticed.
    bool WaitForStop(std::uint32_t timeoutMs) override {
        waits.push_back(timeoutMs);
        myTick.Advance(timeoutMs);
        return StopSignal().Wait(0);
    }

  private:
    ManualTickClock myTick{1000};
    std::uint32_t myWorkMs;
    int myPasses;
};

// With an interval of 30, work of 10 leaves a wait of 20, so starts are 1000, 1030 and so on. Work
// of 40 overruns the interval: the wait is 0 and the next start is at 1040, with no catching up.
// The failing fourth pass is followed by a wait too, hence four waits.
TEST(WorkerThreadTest, WorkStartsOneIntervalApartOrBackToBack) {
    struct Case {
        std::uint32_t workMs;
        std::vector<std::uint32_t> starts;
        std::vector<std::uint32_t> waits;
    };
    const Case cases[] = {
        {10, {1000, 1030, 1060, 1090}, {20, 20, 20, 20}},
        {40, {1000, 1040, 1080, 1120}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workMs);
        ClockedWorker worker(c.workMs, 4);
        ASSERT_EQ(worker.Start(30, nullptr, nullptr, 0), S_OK);
        ASSERT_TRUE(worker.WaitUntilIdle(10000));
        EXPECT_EQ(worker.starts, c.starts);
        EXPECT_EQ(worker.waits, c.waits);
        // A thread that ends by itself leaves the state at stopping; only the Stop call below
        // moves it to stopped.
        EXPECT_EQ(worker.GetState(), WorkerThread::kStateStopping);  // ended by itself
        EXPECT_EQ(worker.Stop(), 0);
        EXPECT_EQ(worker.GetState(), WorkerThread::kStateStopped);
    }
}

TEST(WorkerThreadTest, IntervalSetterRefusesBelowOneAndAppliesFromTheNextWait) {
    ClockedWorker worker(10, 3);
    EXPECT_EQ(worker.SetInterval(0), E_INVALIDARG);
    EXPECT_EQ(worker.SetInterval(-5), E_INVALIDARG);
    // Set before Start because the worker thread reads onPass without a lock. The callback runs on
    // that thread, inside DoWork.
    worker.onPass = [&](int pass) {
        if (pass == 2) {
            EXPECT_EQ(worker.SetInterval(50), S_OK);
        }
    };
    ASSERT_EQ(worker.Start(30, nullptr, nullptr, 0), S_OK);  // Start itself takes any interval
    ASSERT_TRUE(worker.WaitUntilIdle(10000));
    // Pass 1 waits 30 - 10 = 20. Pass 2 sets 50 during its work, so its own wait is already 50 -
    // 10 = 40.
    EXPECT_EQ(worker.waits, (std::vector<std::uint32_t>{20, 40, 40}));
    EXPECT_EQ(worker.GetInterval(), 50u);

    ClockedWorker backToBack(10, 2);
    ASSERT_EQ(backToBack.Start(0, nullptr, nullptr, 0), S_OK);
    ASSERT_TRUE(backToBack.WaitUntilIdle(10000));
    // An interval of 0 is shorter than the work; the wait must be 0 and not the wrapped result of
    // an unsigned 0 - 10.
    EXPECT_EQ(backToBack.waits, (std::vector<std::uint32_t>{0, 0}));
}

TEST(WorkerThreadTest, FailedWorkPostsTheDoneCommandToTheOwner) {
    // Declared before the worker, so it is destroyed after it and the worker's thread never
    // outlives the owner it posts to.
    RecordingThread owner;
    ASSERT_EQ(owner.Start(), S_OK);
    ClockedWorker worker(10, 1);
    ASSERT_EQ(worker.Start(30, &owner, new CommandItem(53, kCommandPriority), 0), S_OK);
    ASSERT_TRUE(owner.WaitForExecuted(1));
    EXPECT_EQ(owner.ExecutedIds(), std::vector<std::uint32_t>{53});
}

// Resume fails both before and after Init, a repeated Init and a Pause without a running thread
// give S_FALSE, and Stop gives 1 where a worker that had been started gives 0.
TEST(WorkerThreadTest, ControlOperationsOutsideRunning) {
    ClockedWorker worker(10, 1);
    EXPECT_EQ(worker.Resume(), E_FAIL);  // state 0
    EXPECT_EQ(worker.Init(), S_OK);
    EXPECT_EQ(worker.Init(), S_FALSE);
    EXPECT_EQ(worker.Resume(), E_FAIL);  // state 1
    EXPECT_EQ(worker.Pause(), S_FALSE);
    EXPECT_EQ(worker.Stop(), 1);  // never started
    EXPECT_EQ(worker.GetState(), WorkerThread::kStateStopped);
}

// Real-time worker whose DoWork can be held at a gate.
class GatedWorker : public WorkerThread {
  public:
    ~GatedWorker() override { StopForDestruction(); }
    std::atomic<int> passes{0};
    Gate firstPassEntered, releaseFirstPass;
    // Auto-reset, so several passes finished before a wait collapse into one signal; tests
    // therefore compare passes as well.
    Event passDone{Event::Mode::kAutoReset};

  protected:
    HRESULT DoWork() override {
        // fetch_add returns the count before the increment, so only the first pass stops at the
        // gate. The count rises when a pass begins, not when it ends.
        if (passes.fetch_add(1) == 0) {
            firstPassEntered.Open();
            releaseFirstPass.WaitOpen();
        }
        passDone.Set();
        return S_OK;
    }
};

TEST(WorkerThreadTest, StopAndPauseInTheSamePassPauseThenLeaveAtResume) {
    RecordingThread owner;
    ASSERT_EQ(owner.Start(), S_OK);
    GatedWorker worker;
    ASSERT_EQ(worker.Start(1, &owner, new CommandItem(60, kCommandPriority), 0), S_OK);
    worker.firstPassEntered.WaitOpen();
    // Both requests are made while the thread is held in its first pass, so it finds them together
    // when that pass ends.
    worker.PauseAsync();
    worker.StopSignal().Set();
    worker.releaseFirstPass.Open();

    // A paused thread counts as idle too, not just one that has ended.
    ASSERT_TRUE(worker.WaitUntilIdle(10000));
    EXPECT_EQ(worker.GetState(), WorkerThread::kStatePaused);
    EXPECT_EQ(worker.Resume(), S_OK);
    ASSERT_TRUE(owner.WaitForExecuted(1));  // the thread left and posted its done command
    // The stop signal outlasts the pause, so the resumed thread leaves without another pass.
    EXPECT_EQ(worker.passes.load(), 1);
    EXPECT_EQ(worker.Stop(), 0);
}

TEST(WorkerThreadTest, PauseHoldsTheWorkUntilResume) {
    GatedWorker worker;
    worker.releaseFirstPass.Open();
    ASSERT_EQ(worker.Start(1, nullptr, nullptr, 0), S_OK);
    ASSERT_TRUE(worker.passDone.Wait(10000));
    EXPECT_EQ(worker.Pause(), S_OK);
    EXPECT_EQ(worker.GetState(), WorkerThread::kStatePaused);
    // A signal left from before the pause can satisfy the next wait at once, so the loop below
    // waits until the count itself has grown.
    const int paused = worker.passes.load();
    EXPECT_EQ(worker.Resume(), S_OK);
    while (worker.passes.load() <= paused) ASSERT_TRUE(worker.passDone.Wait(10000));
    EXPECT_EQ(worker.Stop(), 0);
    EXPECT_EQ(worker.Start(1, nullptr, nullptr, 0), S_OK);  // a stopped worker starts again
    EXPECT_EQ(worker.Start(1, nullptr, new CommandItem(1, 20), 0), S_FALSE);  // still running
}

// A setter that pauses, changes and resumes right after Start() must not find the
// thread still starting (its resume would fail).
TEST(WorkerThreadTest, PauseAndResumeRightAfterStartSucceed) {
    GatedWorker worker;
    worker.releaseFirstPass.Open();
    ASSERT_EQ(worker.Start(1, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(worker.GetState(), WorkerThread::kStateRunning);
    EXPECT_EQ(worker.Pause(), S_OK);
    EXPECT_EQ(worker.Resume(), S_OK);
    const int before = worker.passes.load();
    while (worker.passes.load() <= before) ASSERT_TRUE(worker.passDone.Wait(10000));
    EXPECT_EQ(worker.Stop(), 0);
}

TEST(WorkerThreadTest, StartOnceRunsTheWorkOnce) {
    RecordingThread owner;
    ASSERT_EQ(owner.Start(), S_OK);
    GatedWorker worker;
    worker.releaseFirstPass.Open();
    // The done command follows a successful single pass as well, so it reports the end of the
    // thread and not just a failure.
    ASSERT_EQ(worker.StartOnce(&owner, new CommandItem(61, kCommandPriority), 0), S_OK);
    ASSERT_TRUE(owner.WaitForExecuted(1));
    EXPECT_EQ(worker.passes.load(), 1);
    EXPECT_EQ(worker.Stop(), 0);
}

}  // namespace
}  // namespace vjm
