/*
 * Builds the tick count in 64 bits and then keeps its low 32.
 */
#include "platform/TickClock.h"

#include <time.h>

namespace vjm {

std::uint32_t TickClock::Now() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Both parts are widened first, so 5 s and 7,900,000 ns give 5007.
    const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                             static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

const TickClock& TickClock::System() {
    static const TickClock clock;
    return clock;
}

std::uint32_t GetTickCount() {
    return TickClock::System().Now();
}

}  // namespace vjm
