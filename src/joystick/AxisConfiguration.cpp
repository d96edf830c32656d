/*
 * Supplies default axis settings, checks new ones and turns a stick position into a speed from
 * -100 to 100.
 */
#include "joystick/AxisConfiguration.h"

#include <cmath>
#include <limits>

namespace vjm {

std::array<AxisConfiguration, kJoystickAxisCount> DefaultAxisConfigurations() {
    std::array<AxisConfiguration, kJoystickAxisCount> configurations{};
    // Only the axis with index 1 starts out inverted.
    configurations[1].inverted = true;
    return configurations;
}

HRESULT ValidateAxisConfiguration(std::uint32_t axis, const AxisConfiguration& configuration) {
    constexpr std::uint32_t kMaxCount = 10000;
    // As unsigned, so that negative values fail too.
    if (axis >= kJoystickAxisCount ||
        static_cast<std::uint32_t>(configuration.deadzone) > kMaxCount ||
        static_cast<std::uint32_t>(configuration.threshold) > kMaxCount ||
        static_cast<std::uint32_t>(configuration.overlap) > kMaxCount) {
        return E_INVALIDARG;
    }
    // Written so that NaN fails as well.
    if (!(configuration.sensitivity >= -10000.0f && configuration.sensitivity <= 10000.0f) ||
        !(configuration.curveCoeff >= 0.0f && configuration.curveCoeff <= 100.0f)) {
        return E_INVALIDARG;
    }
    return S_OK;
}

std::int32_t AxisSpeed(std::int32_t position, std::int32_t maxSpeed, std::int32_t range,
                       const AxisConfiguration& configuration) {
    const float m = static_cast<float>(maxSpeed);
    const float r = static_cast<float>(range);
    const float c = configuration.curveCoeff;
    const float s = configuration.sensitivity;
    const float x = static_cast<float>(position);
    // R x R as a 32-bit integer (wrapping as the original arithmetic does).
    const auto rangeSquared = static_cast<std::int32_t>(static_cast<std::int64_t>(range) *
                                                        static_cast<std::int64_t>(range));
    // Multiplying |x| by x squares the position but keeps its sign.
    const float q = (std::fabs(x) * (m / static_cast<float>(rangeSquared))) * x;
    const float l = (m / r) * x;
    // Blends the squared and the linear curve. With maxSpeed 100, range 1000, position 500,
    // curveCoeff 0.5 and sensitivity 1, q is 25 and l is 50, so v is 37.5 and the speed 37.
    const float v = (q * c + l * (1.0f - c)) * s;
    // A degenerate range gives infinities or NaN; convert only what fits.
    std::int32_t speed = 0;
    if (std::isnan(v)) {
        speed = 0;
    } else if (v >= 2147483647.0f) {
        speed = std::numeric_limits<std::int32_t>::max();
    } else if (v <= -2147483648.0f) {
        // One above the minimum, because negating the minimum itself for an inverted axis would
        // overflow.
        speed = std::numeric_limits<std::int32_t>::min() + 1;
    } else {
        speed = static_cast<std::int32_t>(v);
    }
    if (configuration.inverted)
        speed = -speed;
    // The conversion above cuts off fractions, so 99 already counts as full speed; this also
    // limits larger results to 100.
    if (speed >= 99)
        return 100;
    if (speed <= -99)
        return -100;
    return speed;
}

}  // namespace vjm
