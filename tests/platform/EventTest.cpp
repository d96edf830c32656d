/*
 * Checks events, threads and the hand-moved tick clock. Single-threaded event checks wait 0 or 1
 * so that they probe a state without hanging, while those with a second thread wait without limit.
 * The thread tests hold the thread body on an event until the test has made its checks, so the
 * outcome does not depend on scheduling.
 */
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/Thread.h"
#include "platform/TickClock.h"

namespace vjm {
namespace {

TEST(EventTest, ManualResetStaysSignalledAutoResetReleasesOneWait) {
    Event manual(Event::Mode::kManualReset);
    EXPECT_FALSE(manual.Wait(0));
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.IsSet());

    Event automatic(Event::Mode::kAutoReset, true);
    EXPECT_TRUE(automatic.IsSet());  // peeking does not consume
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(1));
}

TEST(EventTest, WaitAnyReportsTheFirstSignalledAndConsumesOnlyIt) {
    Event a(Event::Mode::kAutoReset), b(Event::Mode::kAutoReset);
    EXPECT_EQ(Event::WaitAny(a, b, 0), Event::kTimedOut);
    a.Set();
    b.Set();
    // With both set, the lower index wins and only that event is consumed, so the next calls give
    // 1 and then a timeout.
    EXPECT_EQ(Event::WaitAny(a, b, 0), 0);
    EXPECT_TRUE(b.IsSet());
    EXPECT_EQ(Event::WaitAny(a, b, 0), 1);
    EXPECT_EQ(Event::WaitAny(a, b, 1), Event::kTimedOut);
}

TEST(EventTest, WaitAnyWakesWhenTheOtherThreadSets) {
    Event stop(Event::Mode::kManualReset), work(Event::Mode::kAutoReset);
    std::thread setter([&] { work.Set(); });
    EXPECT_EQ(Event::WaitAny(stop, work, kInfinite), 1);
    setter.join();
    std::thread stopper([&] { stop.Set(); });
    // The first wait consumed `work`, so only `stop` can end this one.
    EXPECT_EQ(Event::WaitAny(stop, work, kInfinite), 0);
    stopper.join();
}

TEST(ThreadTest, KeepsTheExitCode) {
    Thread thread;
    EXPECT_FALSE(thread.ExitCode().has_value());
    Event release(Event::Mode::kManualReset);
    ASSERT_EQ(thread.Start([&] {
        release.Wait(kInfinite);
        return 7u;
    }),
              S_OK);
    EXPECT_EQ(thread.Start([] { return 0u; }), E_FAIL);  // one thread per object
    EXPECT_TRUE(thread.IsRunning());
    // A join that times out leaves the thread joinable; the later one still collects exit code 7.
    EXPECT_FALSE(thread.Join(1));
    release.Set();
    EXPECT_TRUE(thread.Join(kInfinite));
    EXPECT_EQ(thread.ExitCode(), 7u);
    EXPECT_FALSE(thread.HasThread());
}

TEST(ThreadTest, EscapingExceptionEndsWithExitCodeOne) {
    Thread thread;
    // An int, not a std::exception, so the thread has to catch exceptions of any type.
    ASSERT_EQ(thread.Start([]() -> std::uint32_t { throw 3; }), S_OK);
    EXPECT_TRUE(thread.Join(kInfinite));
    EXPECT_EQ(thread.ExitCode(), 1u);
}

TEST(ThreadTest, WaitingForItselfReturnsAtOnce) {
    Thread thread;
    // Stays empty if the body never gets as far as the wait, which tells that case from a result
    // of false.
    std::optional<bool> selfWait;
    Event started(Event::Mode::kManualReset);
    ASSERT_EQ(thread.Start([&] {
        // Holds the body until Start has returned, so the self-wait meets a fully started thread
        // object.
        started.Wait(kInfinite);
        selfWait = thread.Wait(kInfinite);
        return 0u;
    }),
              S_OK);
    started.Set();
    ASSERT_TRUE(thread.Join(kInfinite));
    EXPECT_EQ(selfWait, false);
}

TEST(TickClockTest, ManualClockMovesOnlyWhenTold) {
    ManualTickClock clock(0xFFFFFFF0u);
    EXPECT_EQ(clock.Now(), 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 passes 32 bits and wraps to 0x10.
    clock.Advance(0x20);
    EXPECT_EQ(clock.Now(), 0x10u);
}

}  // namespace
}  // namespace vjm
