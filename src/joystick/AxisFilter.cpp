/*
 * Steadies raw stick positions so that jitter and small back-and-forth motion do not reach the
 * camera speeds. Each axis passes through the same steps against its previous filtered value, and
 * the remembered direction carries over from one call to the next.
 */
#include "joystick/AxisFilter.h"

namespace vjm {
namespace {

// 64-bit so that no difference or magnitude of 32-bit positions overflows.
std::int64_t Magnitude(std::int64_t v) {
    return v < 0 ? -v : v;
}
std::int32_t Sign(std::int64_t v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

std::int32_t FilterOne(std::int32_t value, std::int32_t previous, const AxisFilter& filter,
                       std::int32_t& direction, std::int32_t range) {
    std::int32_t v = value;
    if (Magnitude(v) <= filter.deadZone)
        v = 0;
    if (Magnitude(static_cast<std::int64_t>(v) - previous) <= filter.noise)
        v = previous;
    // Back at the centre the direction is forgotten, so the next deflection passes either way
    // without the reversal test.
    if (v == 0) {
        direction = 0;
    } else {
        const std::int64_t d = static_cast<std::int64_t>(v) - previous;
        if (direction == 0) {
            if (d != 0)
                direction = Sign(d);
        } else if (direction * d < 0) {
            // With reversal 50, direction 1 and previous 500, a value of 460 is held at 500, while
            // 440 passes and turns the direction to -1.
            if (Magnitude(d) > filter.reversal) {
                direction = Sign(d);
            } else {
                v = previous;
            }
        }
    }
    const double limit = static_cast<double>(range) * 0.97;
    if (v > limit) {
        v = range;
    } else if (-limit > v) {
        v = -range;
    }
    return v;
}

}  // namespace

void FilterJoystickAxes(JoystickState& state, const JoystickState& previous,
                        const std::array<AxisFilter, 3>& filters,
                        std::array<std::int32_t, 3>& direction, std::int32_t range) {
    if (Magnitude(state.z) < Magnitude(state.rz))
        state.z = state.rz;
    state.x = FilterOne(state.x, previous.x, filters[0], direction[0], range);
    state.y = FilterOne(state.y, previous.y, filters[1], direction[1], range);
    state.z = FilterOne(state.z, previous.z, filters[2], direction[2], range);
}

}  // namespace vjm
