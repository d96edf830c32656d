// The 32-bit millisecond tick count.
//
// TickClock::System() reads CLOCK_MONOTONIC in milliseconds, truncated to 32 bits
// (it wraps after about 49.7 days, as the thread clocks expect). Threads take
// their tick from a TickClock pointer so that tests can drive it with a
// ManualTickClock. Both are safe to call from any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace vjm {

class TickClock {
  public:
    virtual ~TickClock() = default;
    virtual std::uint32_t Now() const;

    // The process-wide monotonic clock.
    static const TickClock& System();
};

// The system tick count (same as TickClock::System().Now()).
std::uint32_t GetTickCount();

// A tick count that only moves when told to; for tests.
class ManualTickClock : public TickClock {
  public:
    explicit ManualTickClock(std::uint32_t start = 0) : myNow(start) {}
    std::uint32_t Now() const override { return myNow.load(); }
    void Set(std::uint32_t now) { myNow.store(now); }
    void Advance(std::uint32_t ms) { myNow.fetch_add(ms); }

  private:
    std::atomic<std::uint32_t> myNow;
};

}  // namespace vjm
