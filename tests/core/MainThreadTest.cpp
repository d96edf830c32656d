/*
 * Exercises the life of a MainThread: starting, posting, requests with a timeout, pausing,
 * stopping and the replacement of a thread that is stuck. Post only queues a command, whereas
 * SendRequest waits for an answer, so the tests also use a request as a round trip to learn that
 * the loop is running. Gates hold a command or request in the middle of its execution, which makes
 * the timeout cases repeatable. RecordingThread lists what ran and on which thread, and the tests
 * wait on that list before they check it.
 */
#include "core/MainThread.h"

#include <gtest/gtest.h>

#include "TestThreads.h"

namespace vjm {
namespace {

using testing::Gate;
using testing::RecordingThread;

TEST(MainThreadTest, CommandPostedBeforeStartRunsAfterStart) {
    RecordingThread thread;
    // The thread does not run yet, so the command just waits in the queue and must survive both
    // Init and Start.
    ASSERT_EQ(thread.Post(new CommandItem(5, kCommandPriority)), S_OK);
    EXPECT_EQ(thread.Init(), S_OK);
    EXPECT_EQ(thread.GetState(), MainThread::kStateStarting);
    ASSERT_EQ(thread.Start(), S_OK);
    ASSERT_TRUE(thread.WaitForExecuted(1));
    EXPECT_EQ(thread.ExecutedIds(), std::vector<std::uint32_t>{5});
    EXPECT_EQ(thread.Init(), S_FALSE);  // running
    EXPECT_EQ(thread.Start(), S_FALSE);
}

TEST(MainThreadTest, PostWakesAnIdleThread) {
    RecordingThread thread;
    // With so long a wait the loop cannot come across the new command by itself; if Post did not
    // wake it, WaitForExecuted would give up and fail.
    thread.SetIdleWait(kInfinite - 1);  // the loop would otherwise sleep for ever
    ASSERT_EQ(thread.Start(), S_OK);
    GetRequest ready(1);  // round trip: the loop is now idle
    ASSERT_EQ(thread.SendRequest(&ready, 10000, false), S_OK);
    ASSERT_EQ(thread.Post(new CommandItem(6, kCommandPriority)), S_OK);
    // Two entries: the request of the round trip and command 6.
    EXPECT_TRUE(thread.WaitForExecuted(2));
}

TEST(MainThreadTest, PostRefusesNullAndInvalidCommands) {
    // Refuses itself in Validate and reports its destruction, which shows that Post disposes of a
    // command even when it turns it down.
    struct Invalid : CommandItem {
        explicit Invalid(bool* destroyed)
            : CommandItem(1, kCommandPriority), myDestroyed(destroyed) {}
        ~Invalid() override { *myDestroyed = true; }
        HRESULT Validate() override { return E_INVALIDARG; }
        bool* myDestroyed;
    };
    RecordingThread thread;
    bool destroyed = false;
    EXPECT_EQ(thread.Post(nullptr), E_FAIL);
    EXPECT_EQ(thread.PostReplace(nullptr), E_POINTER);
    EXPECT_EQ(thread.Post(new Invalid(&destroyed)), E_INVALIDARG);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(thread.Queue().IsEmpty());
}

TEST(MainThreadTest, RequestsRefusedBeforeStartAndAfterStop) {
    RecordingThread thread;
    GetRequest created(2);
    // S_OK goes in first so that the E_ABORT below has to come from the refused SendRequest.
    created.result = S_OK;
    EXPECT_EQ(thread.SendRequest(&created, 1000, false), E_FAIL);
    EXPECT_EQ(created.result, E_ABORT);

    ASSERT_EQ(thread.Start(), S_OK);
    EXPECT_EQ(thread.Stop(), 0);
    EXPECT_EQ(thread.GetState(), MainThread::kStateStopped);
    GetRequest stopped(2);
    stopped.result = S_OK;
    EXPECT_EQ(thread.SendRequest(&stopped, 1000, false), E_FAIL);
    EXPECT_EQ(stopped.result, E_ABORT);
    // A refused request must not stay queued: it lives on this stack, and a later start would run
    // it after it is gone.
    EXPECT_TRUE(thread.Queue().IsEmpty());
}

TEST(MainThreadTest, FailureInResultIsForTheCallerToRead) {
    RecordingThread thread;
    // Stands in for a property lookup that knows property 7 alone. SendRequest reports whether the
    // request was carried out, so it gives S_OK for the unknown property 99 too, and the E_NOTIMPL
    // is found in result.
    thread.OnRequest(kGetRequestId, [](Request* request) {
        auto* get = static_cast<GetRequest*>(request);
        get->intValue = get->propertyId == 7 ? 30 : 0;
        request->result = get->propertyId == 7 ? S_OK : E_NOTIMPL;
    });
    ASSERT_EQ(thread.Start(), S_OK);
    GetRequest unknown(99);
    EXPECT_EQ(thread.SendRequest(&unknown, 10000, false), S_OK);
    EXPECT_EQ(unknown.result, E_NOTIMPL);
    GetRequest interval(7);
    EXPECT_EQ(thread.SendRequest(&interval, 10000, false), S_OK);
    EXPECT_EQ(interval.intValue, 30);
    EXPECT_FALSE(interval.doneEvent.IsSet());  // reset for reuse
}

TEST(MainThreadTest, RequestQueuedBehindABlockedCommandIsRemovedWithoutRestart) {
    RecordingThread thread;
    Gate gate, blocked;
    thread.BlockCommand(1, blocked, gate);
    ASSERT_EQ(thread.Start(), S_OK);
    thread.Post(new CommandItem(1, kCommandPriority));
    // Command 1 has left the queue and is executing from here on, so the request below can get no
    // further than the queue.
    blocked.WaitOpen();

    GetRequest request(3);
    // After 20 ms the request has not been taken up, so it is enough to pull it out of the queue;
    // the busy thread stays, as the start count of 1 confirms.
    EXPECT_EQ(thread.SendRequest(&request, 20, false), E_ABORT);
    EXPECT_EQ(request.result, E_ABORT);
    EXPECT_TRUE(thread.Queue().IsEmpty());

    gate.Open();
    thread.Post(new CommandItem(2, kCommandPriority));
    ASSERT_TRUE(thread.WaitForExecuted(2));
    EXPECT_EQ(thread.ExecutedIds(), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(thread.StartCount(), 1);
}

TEST(MainThreadTest, BlockedRequestGetsTheThreadReplaced) {
    RecordingThread thread;
    Gate gate, blocked;
    // The request itself gets stuck this time, so it can no longer be taken out of the queue and
    // the thread has to be replaced.
    thread.OnRequest(4, [&](Request*) {
        blocked.Open();
        gate.WaitOpen();
    });
    ASSERT_EQ(thread.Start(), S_OK);
    // The request object outlives the abandoned call (see MainThread's comment).
    Request request(4);
    // SendRequest blocks its caller, so it runs on a thread of its own while the test goes on
    // posting.
    std::thread caller([&] { EXPECT_EQ(thread.SendRequest(&request, 20, false), E_ABORT); });
    // Posting waits until the request is being executed, so that 8 and 9 cannot run ahead of it on
    // the first thread.
    blocked.WaitOpen();
    thread.Post(new CommandItem(8, kCommandPriority));
    thread.Post(new CommandItem(9, kCommandPriority));
    caller.join();
    EXPECT_EQ(request.result, E_ABORT);

    // The gate is still closed, so 8 and 9 can have been run only by the replacement thread.
    ASSERT_TRUE(thread.WaitForExecuted(2));
    EXPECT_EQ(thread.StartCount(), 2);
    EXPECT_EQ(thread.GetState(), MainThread::kStateRunning);
    gate.Open();  // the abandoned thread returns and leaves without touching the queue
    thread.Post(new CommandItem(10, kCommandPriority));
    // Four entries: 8, 9, 10 and the stuck request 4.
    ASSERT_TRUE(thread.WaitForExecuted(4));
    const auto executed = thread.GetExecuted();
    ASSERT_EQ(executed.size(), 4u);
    EXPECT_EQ(executed[0].id, 8u);
    EXPECT_EQ(executed[1].id, 9u);
    // The stuck call records after it returns, on the old thread; everything else
    // ran on the new one.
    std::thread::id newThread = executed[0].thread;
    // Looks entries up by id because request 4 and command 10 finish on different threads and may
    // be recorded in either order.
    for (const auto& e : executed) {
        if (e.id == 4u)
            EXPECT_NE(e.thread, newThread);
        else
            EXPECT_EQ(e.thread, newThread);
    }
}

TEST(MainThreadTest, RetryReplacesTheThreadAndWaitsAgain) {
    // Declared before the thread and therefore destroyed after it: the abandoned thread still uses
    // the gates until the destructor of RecordingThread has joined it.
    Gate gate, blocked;
    RecordingThread thread;
    thread.BlockCommand(1, blocked, gate);
    ASSERT_EQ(thread.Start(), S_OK);
    thread.Post(new CommandItem(1, kCommandPriority));
    blocked.WaitOpen();
    GetRequest request(3);
    // Same start as a request stuck behind a blocked command, but with true as the last argument
    // the timeout replaces the thread and waits once more instead of giving up.
    EXPECT_EQ(thread.SendRequest(&request, 20, true), S_OK);  // answered by the new thread
    EXPECT_EQ(request.result, S_OK);
    EXPECT_EQ(thread.StartCount(), 2);
    // Without this the abandoned thread would not end, and the destructor would wait for it for
    // ever.
    gate.Open();
}

TEST(MainThreadTest, StopThatTimesOutAbandonsTheThreadAndKeepsTheQueue) {
    // Counts its destruction, to show that the thread executing a command destroys it, even when
    // that thread has been abandoned.
    struct Owned : CommandItem {
        Owned(int* destroyed) : CommandItem(1, kCommandPriority), myDestroyed(destroyed) {}
        ~Owned() override { ++*myDestroyed; }
        int* myDestroyed;
    };
    int destroyed = 0;
    Gate gate, blocked;
    {
        RecordingThread thread;
        thread.BlockCommand(1, blocked, gate);
        thread.SetStopTimeout(20);
        ASSERT_EQ(thread.Start(), S_OK);
        thread.Post(new Owned(&destroyed));
        blocked.WaitOpen();
        thread.Post(new CommandItem(2, kCommandPriority));

        // kUseStopTimeout selects the 20 ms set above. The answer is 1 when the thread had to be
        // abandoned and 0 when it ended in time.
        EXPECT_EQ(thread.Stop(MainThread::kUseStopTimeout), 1);
        EXPECT_EQ(thread.GetState(), MainThread::kStateStopped);
        // Command 2 is what remains; the blocked command had already been taken out.
        EXPECT_EQ(thread.Queue().Size(), 1u);
        EXPECT_EQ(destroyed, 0);  // still in use by the abandoned thread

        ASSERT_EQ(thread.Start(), S_OK);
        ASSERT_TRUE(thread.WaitForExecuted(1));
        // Just 2 appears, since the blocked command is recorded only after its gate opens.
        EXPECT_EQ(thread.ExecutedIds(), std::vector<std::uint32_t>{2});
        gate.Open();
    }  // destruction joins the abandoned thread, which destroyed its command
    EXPECT_EQ(destroyed, 1);
}

TEST(MainThreadTest, PauseAndResume) {
    RecordingThread thread;
    ASSERT_EQ(thread.Start(), S_OK);
    GetRequest ready(1);
    // Makes sure the loop is running before it is paused, and accounts for the first kGetRequestId
    // in the lists below.
    ASSERT_EQ(thread.SendRequest(&ready, 10000, false), S_OK);

    EXPECT_EQ(thread.Pause(false), S_OK);
    EXPECT_EQ(thread.GetState(), MainThread::kStatePaused);
    thread.Post(new CommandItem(5, kCommandPriority));
    // With false the queue is kept, so 5 runs after the pause; with true, further down, what was
    // queued meanwhile is thrown away.
    EXPECT_EQ(thread.Resume(false), S_OK);
    ASSERT_TRUE(thread.WaitForExecuted(3));  // request, pause command, 5
    EXPECT_EQ(thread.ExecutedIds(),
              (std::vector<std::uint32_t>{kGetRequestId, kPauseCommandId, 5}));

    EXPECT_EQ(thread.PauseRequest(10000), S_OK);
    EXPECT_EQ(thread.GetState(), MainThread::kStatePaused);
    thread.Post(new CommandItem(6, kCommandPriority));
    EXPECT_EQ(thread.Resume(true), S_OK);  // discards 6
    GetRequest after(2);
    // A round trip through the resumed thread before the list is read. Neither 6 nor the pause
    // made by PauseRequest appears in it.
    ASSERT_EQ(thread.SendRequest(&after, 10000, false), S_OK);
    EXPECT_EQ(thread.ExecutedIds(),
              (std::vector<std::uint32_t>{kGetRequestId, kPauseCommandId, 5, kGetRequestId}));
}

TEST(MainThreadTest, ResumeOfARunningThreadCancelsOnlyPendingPauses) {
    RecordingThread thread;
    Gate gate, blocked;
    thread.BlockCommand(1, blocked, gate);
    EXPECT_EQ(thread.Resume(false), E_FAIL);  // not running
    ASSERT_EQ(thread.Start(), S_OK);
    thread.Post(new CommandItem(1, kCommandPriority));
    blocked.WaitOpen();
    // Nothing to resume and no pause pending, hence S_FALSE. Once PauseAsync has queued a pause,
    // which the blocked thread cannot reach, the same call removes it and gives S_OK.
    EXPECT_EQ(thread.Resume(false), S_FALSE);
    EXPECT_EQ(thread.PauseAsync(), S_OK);
    EXPECT_EQ(thread.Resume(false), S_OK);
    EXPECT_TRUE(thread.Queue().IsEmpty());
    gate.Open();
}

TEST(MainThreadTest, PostReplaceDiscardsQueuedCommandsOfTheSameKind) {
    RecordingThread thread;
    // The thread is not started in this test, so the queue can be inspected without anything
    // taking commands from it.
    thread.Post(new SetCommand(8, 1));
    thread.Post(new SetCommand(9, 1));
    thread.Post(new CommandItem(32, kCommandPriority));
    // The replacement joins at the back instead of taking the old place: 8, 9, 32 becomes 9, 32,
    // 8, and replacing 32 then gives 9, 8, 32.
    EXPECT_EQ(thread.PostReplace(new SetCommand(8, 2)), S_OK);
    EXPECT_EQ(thread.PostReplace(new CommandItem(32, kCommandPriority)), S_OK);
    ASSERT_EQ(thread.Queue().Size(), 3u);
    CommandItem* first = thread.Queue().Pop();
    CommandItem* second = thread.Queue().Pop();
    CommandItem* third = thread.Queue().Pop();
    EXPECT_EQ(static_cast<SetCommand*>(first)->propertyId, 9u);
    EXPECT_EQ(static_cast<SetCommand*>(second)->intValue, 2);
    EXPECT_EQ(third->id, 32u);
    delete first;
    delete second;
    delete third;
}

TEST(MainThreadTest, ThreadClockKeepsCountingAcrossTheTickWrap) {
    // The tick is 16 short of the 32-bit wrap. Moving on to 0x10 adds 16 up to the wrap and 16
    // after it, so the 64-bit clock must grow by 0x20 instead of falling back.
    ManualTickClock tick(0xFFFFFFF0u);
    RecordingThread thread;
    thread.SetTickClock(&tick);
    thread.UpdateTime();
    EXPECT_EQ(thread.GetTime(), 0xFFFFFFF0ll);
    tick.Set(0x10);
    thread.UpdateTime();
    EXPECT_EQ(thread.GetTime(), 0xFFFFFFF0ll + 0x20);
}

TEST(MainThreadTest, TimedCommandWaitsForItsDueTime) {
    ManualTickClock tick(500);
    RecordingThread thread;
    thread.SetTickClock(&tick);
    // Setting the manual tick does not wake the loop, so it needs a short idle wait to notice the
    // new time.
    thread.SetIdleWait(1);
    thread.Post(new TimedCommand(kCommandPriority, 0, 1000));
    thread.Post(new CommandItem(5, kCommandPriority));
    ASSERT_EQ(thread.Start(), S_OK);
    // The due time must lie below the clock, so 1001 is the first tick that releases a command due
    // at 1000.
    tick.Set(1001);
    ASSERT_TRUE(thread.WaitForExecuted(2));
    const auto executed = thread.GetExecuted();
    EXPECT_EQ(executed[0].id, kTimedCommandId);
    EXPECT_EQ(executed[0].clock, 1001);
    // Command 5 was ready all along but stays behind the timed command of equal priority that was
    // posted before it.
    EXPECT_EQ(executed[1].id, 5u);
}

TEST(MainThreadTest, DestructionDisposesOfWhatIsQueued) {
    Request request(3);
    request.deleteAfterUse = false;
    request.result = S_OK;
    {
        RecordingThread thread;
        thread.Post(new CommandItem(5, kCommandPriority));
        // The thread is not started, so the request is still queued at the end of the block and
        // the destructor has to complete it.
        thread.Post(&request);
    }
    EXPECT_TRUE(request.doneEvent.IsSet());
    EXPECT_EQ(request.result, E_ABORT);
}

}  // namespace
}  // namespace vjm
