// The state numbers shared by command threads and worker threads, and the thread
// clock that both keep.
//
// ThreadClock follows the platform's 32-bit millisecond tick count in a signed
// 64-bit count: its low 32 bits equal the tick count, and it keeps counting across
// the tick count's wrap (every 49.7 days) as long as it is updated at least once
// per wrap. The owning thread updates it; any thread may read it.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/TickClock.h"

namespace vjm {

struct ThreadStates {
    static constexpr std::uint32_t kStateCreated = 0;
    // Initialised, or a thread has been created but has not yet entered its loop.
    static constexpr std::uint32_t kStateStarting = 1;
    static constexpr std::uint32_t kStateInitialised = 1;
    static constexpr std::uint32_t kStateRunning = 2;
    static constexpr std::uint32_t kStatePaused = 3;
    static constexpr std::uint32_t kStateStopping = 4;
    static constexpr std::uint32_t kStateStopped = 5;
};

class ThreadClock {
  public:
    std::int64_t Get() const { return myTime.load(); }

    // Adds the tick count's movement since the last update, taken as an unsigned
    // 32-bit difference.
    void Update() {
        const std::uint32_t tick = mySource.load()->Now();
        const std::int64_t time = myTime.load();
        myTime.store(time + static_cast<std::uint32_t>(tick - static_cast<std::uint32_t>(time)));
    }

    // The tick source (null: the system clock). It must outlive the clock.
    void SetSource(const TickClock* source) {
        mySource.store(source ? source : &TickClock::System());
    }

  private:
    std::atomic<std::int64_t> myTime{0};
    std::atomic<const TickClock*> mySource{&TickClock::System()};
};

}  // namespace vjm
