#include "joystick/SpeedComputation.h"

#include <cstdlib>

namespace vjm {

std::array<std::int32_t, kCameraAxisCount> WantedSpeeds(
    const SpeedInputs& inputs, const std::array<std::int32_t, kJoystickAxisCount>& positions,
    const std::array<std::int32_t, kCameraAxisCount>& lastSent) {
    std::array<std::int32_t, kJoystickAxisCount> axisSpeeds{};
    for (std::uint32_t a = 0; a < kJoystickAxisCount; ++a) {
        axisSpeeds[a] = AxisSpeed(positions[a], inputs.maxSpeeds[a], inputs.axisRange,
                                  inputs.configurations[a]);
    }
    std::array<std::int32_t, kCameraAxisCount> speeds{};
    for (std::uint32_t k = 0; k < kCameraAxisCount; ++k) {
        const std::uint32_t source = inputs.cameraAxisMap[k];
        speeds[k] = source < kJoystickAxisCount ? axisSpeeds[source] : 0;
        // The threshold of the record with the camera axis's index. A stop always
        // passes: holding it back would leave the camera creeping on after release.
        const std::int64_t step = static_cast<std::int64_t>(speeds[k]) - lastSent[k];
        if (speeds[k] != 0 && std::llabs(step) < inputs.configurations[k].threshold)
            speeds[k] = lastSent[k];
    }
    return speeds;
}

}  // namespace vjm
