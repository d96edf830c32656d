// The per-axis configuration of a joystick and the PTZ speed it gives.
//
// Plain values and pure functions; safe from any thread. A joystick keeps one
// AxisConfiguration per axis X, Y, Z: the poll filter uses the dead zone and the
// overlap, the speed curve the sensitivity, curve coefficient and inversion, and
// the hysteresis against the last sent speed the threshold.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Result.h"

namespace vjm {

constexpr std::uint32_t kJoystickAxisCount = 3;  // X, Y, Z
constexpr std::uint32_t kCameraAxisCount = 3;    // pan, tilt, zoom

struct AxisConfiguration {
    std::int32_t deadzone = 25;  // positions up to this count as 0
    std::int32_t threshold = 1;  // smaller speed changes are held back
    std::int32_t overlap = 50;   // smaller reversals of direction are ignored
    float sensitivity = 1.0f;    // gain of the speed curve
    float curveCoeff = 0.5f;     // share of the quadratic term
    bool inverted = false;       // negates the speed

    friend bool operator==(const AxisConfiguration&, const AxisConfiguration&) = default;
};

// The defaults of the three axes: Y is inverted so that pushing the stick forward
// (negative Y) tilts the camera up.
std::array<AxisConfiguration, kJoystickAxisCount> DefaultAxisConfigurations();

// E_INVALIDARG if the axis is not 0..2 or a field is out of its range (deadzone,
// threshold, overlap 0..10000; sensitivity -10000..10000; curveCoeff 0..100); else S_OK.
HRESULT ValidateAxisConfiguration(std::uint32_t axis, const AxisConfiguration& configuration);

// The speed (-100..100) of an axis at a filtered position: a blend of a linear and
// a quadratic curve reaching maxSpeed at +-range, scaled by the sensitivity, in
// 32-bit floating point, truncated toward zero, negated when inverted, and snapped
// to +-100 from +-99 on.
std::int32_t AxisSpeed(std::int32_t position, std::int32_t maxSpeed, std::int32_t range,
                       const AxisConfiguration& configuration);

}  // namespace vjm
