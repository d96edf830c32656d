/*
 * Implements events on a mutex and a condition variable. Wait sleeps on the event's own condition,
 * while WaitAny registers a stack-based Waiter with both events and sleeps on that instead. Set
 * marks the event and wakes both kinds of sleeper; whoever then gets the lock first consumes an
 * auto-reset signal, and the rest go back to sleep.
 */
#include "platform/Event.h"

#include <algorithm>
#include <chrono>

namespace vjm {

// A WaitAny caller: the events it waits on poke it when they are set.
struct Event::Waiter {
    std::mutex mutex;
    std::condition_variable condition;
    bool poked = false;  // guarded by mutex
};

Event::Event(Mode mode, bool initiallySignalled) : myMode(mode), mySignalled(initiallySignalled) {}

Event::~Event() = default;

void Event::Set() {
    std::lock_guard<std::mutex> lock(myMutex);
    mySignalled = true;
    myCondition.notify_all();
    // Lock order is event, then waiter. WaitAny never holds the waiter's mutex while taking an
    // event's, so the two cannot deadlock.
    for (Waiter* waiter : myWaiters) {
        std::lock_guard<std::mutex> waiterLock(waiter->mutex);
        waiter->poked = true;
        waiter->condition.notify_all();
    }
}

void Event::Reset() {
    std::lock_guard<std::mutex> lock(myMutex);
    mySignalled = false;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> lock(myMutex);
    return mySignalled;
}

// The caller must hold myMutex, so that testing and clearing are one step and two waits cannot
// both take the same auto-reset signal.
bool Event::TryConsumeLocked() {
    if (!mySignalled)
        return false;
    if (myMode == Mode::kAutoReset)
        mySignalled = false;
    return true;
}

bool Event::Wait(std::uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(myMutex);
    if (timeoutMs == kInfinite) {
        myCondition.wait(lock, [this] { return mySignalled; });
    } else if (!myCondition.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [this] { return mySignalled; })) {
        return false;
    }
    return TryConsumeLocked();
}

void Event::AddWaiter(Waiter* waiter) {
    std::lock_guard<std::mutex> lock(myMutex);
    myWaiters.push_back(waiter);
}

void Event::RemoveWaiter(Waiter* waiter) {
    std::lock_guard<std::mutex> lock(myMutex);
    myWaiters.erase(std::remove(myWaiters.begin(), myWaiters.end(), waiter), myWaiters.end());
}

int Event::WaitAny(Event& a, Event& b, std::uint32_t timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Waiter waiter;
    a.AddWaiter(&waiter);
    b.AddWaiter(&waiter);
    int which = kTimedOut;
    for (;;) {
        // Clear the poke before testing, so that a Set() after the test is not missed.
        {
            std::lock_guard<std::mutex> lock(waiter.mutex);
            waiter.poked = false;
        }
        {
            std::lock_guard<std::mutex> lock(a.myMutex);
            if (a.TryConsumeLocked()) {
                which = 0;
                break;
            }
        }
        {
            std::lock_guard<std::mutex> lock(b.myMutex);
            if (b.TryConsumeLocked()) {
                which = 1;
                break;
            }
        }
        // A Set() since the test has already left poked true, so the wait returns at once. A poke
        // is only a hint: the loop tests both events again, as another thread may have consumed
        // the signal.
        std::unique_lock<std::mutex> lock(waiter.mutex);
        if (timeoutMs == kInfinite) {
            waiter.condition.wait(lock, [&] { return waiter.poked; });
        } else if (!waiter.condition.wait_until(lock, deadline, [&] { return waiter.poked; })) {
            break;
        }
    }
    // The waiter lives on this stack. Set() pokes it under the event's mutex, which removal also
    // takes, so no event can touch it after these two calls.
    a.RemoveWaiter(&waiter);
    b.RemoveWaiter(&waiter);
    return which;
}

}  // namespace vjm
