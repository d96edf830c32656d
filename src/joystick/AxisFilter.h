// The filter a joystick's poll thread applies to the X, Y and Z positions it reads.
//
// Pure function over the caller's state; safe from any thread on distinct data. It
// removes the noise of a spring-centred stick: a twist axis (Rz) drives zoom when
// it is deflected further than Z, a dead zone around the centre, a noise step that
// holds small changes, a hysteresis that ignores small reversals of direction, and
// a snap to full deflection near the end stops (beyond 0.97 x range).
#pragma once

#include <array>
#include <cstdint>

#include "devicelibs/InputSystem.h"

namespace vjm {

struct AxisFilter {
    std::int32_t deadZone = 0;
    std::int32_t noise = 0;
    std::int32_t reversal = 0;

    friend bool operator==(const AxisFilter&, const AxisFilter&) = default;
};

// Filters state.x, state.y, state.z in place against the previous filtered
// positions; `direction` (-1, 0, 1 per axis) is the remembered direction of
// movement and is updated.
void FilterJoystickAxes(JoystickState& state, const JoystickState& previous,
                        const std::array<AxisFilter, 3>& filters,
                        std::array<std::int32_t, 3>& direction, std::int32_t range);

}  // namespace vjm
