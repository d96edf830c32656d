// From filtered stick positions to the camera speeds a joystick wants running.
//
// Pure function; safe from any thread. Each joystick axis's position becomes a
// speed through its configuration's curve, the camera-axis map picks the speed of
// pan, tilt and zoom, and a change smaller than the threshold of the camera axis's
// configuration record keeps the last sent speed (except a change to 0, a stop).
#pragma once

#include <array>
#include <cstdint>

#include "joystick/AxisConfiguration.h"

namespace vjm {

struct SpeedInputs {
    std::array<AxisConfiguration, kJoystickAxisCount> configurations;
    std::array<std::int32_t, kJoystickAxisCount> maxSpeeds{100, 100, 100};
    std::array<std::uint32_t, kCameraAxisCount> cameraAxisMap{0, 1,
                                                              2};  // camera axis <- joystick axis
    std::int32_t axisRange = 1000;
};

// The wanted pan, tilt and zoom for positions x, y, z, given the last sent speeds.
std::array<std::int32_t, kCameraAxisCount> WantedSpeeds(
    const SpeedInputs& inputs, const std::array<std::int32_t, kJoystickAxisCount>& positions,
    const std::array<std::int32_t, kCameraAxisCount>& lastSent);

}  // namespace vjm
