// Manual- and auto-reset events with waits on one or two events.
//
// An Event owns its mutex and condition variable; it is not copyable. Any thread
// may call any member. A manual-reset event stays signalled until Reset(); an
// auto-reset event releases exactly one wait per Set() and is cleared by the wait
// that it releases (a wait with time-out 0 therefore "tests and consumes" it).
//
//   Event stop(Event::Mode::kManualReset);
//   Event work(Event::Mode::kAutoReset);
//   switch (Event::WaitAny(stop, work, 20)) {
//       case 0: ...stop...; break;
//       case 1: ...work...; break;
//       default: ...time-out (Event::kTimedOut)...;
//   }
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vjm {

// Time-out value that waits without limit.
constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

class Event {
  public:
    enum class Mode { kManualReset, kAutoReset };
    static constexpr int kTimedOut = -1;

    explicit Event(Mode mode, bool initiallySignalled = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();

    // True if the event was signalled within the time-out (kInfinite waits for ever).
    // An auto-reset event is cleared by the wait that returns true.
    bool Wait(std::uint32_t timeoutMs);

    // Peeks without waiting and without consuming an auto-reset event.
    bool IsSet() const;

    // Waits for the first of two events: 0 if `a` was signalled, 1 if `b`, kTimedOut
    // otherwise. `a` is tested first, so it wins when both are signalled; only the
    // event that is reported is consumed. `a` and `b` must be different events.
    static int WaitAny(Event& a, Event& b, std::uint32_t timeoutMs);

  private:
    struct Waiter;

    bool TryConsumeLocked();
    void AddWaiter(Waiter* waiter);
    void RemoveWaiter(Waiter* waiter);

    const Mode myMode;
    mutable std::mutex myMutex;
    std::condition_variable myCondition;
    bool mySignalled;                // guarded by myMutex
    std::vector<Waiter*> myWaiters;  // WaitAny callers, guarded by myMutex
};

}  // namespace vjm
