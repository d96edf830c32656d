// The --axis and --map options: a joystick axis configuration and the
// joystick-to-camera axis map, as words on the command line.
//
//   --axis x:deadzone=40,curve=0.2,inverted=false
//   --map z:tilt
//
// Axes are x, y, z (or 0, 1, 2); camera axes pan, tilt, zoom (or 0, 1, 2).
// Only the fields that are named change; values outside the ranges the library
// accepts are usage errors here, before anything reaches a device.
#pragma once

#include <optional>
#include <string_view>

namespace vjm::tool {

struct AxisSettings {
    int deadzone = 0;
    int threshold = 0;
    int overlap = 0;
    float sensitivity = 0;
    float curveCoeff = 0;
    bool inverted = false;
};

struct AxisOverride {
    int axis = 0;  // 0 X, 1 Y, 2 Z
    std::optional<int> deadzone;
    std::optional<int> threshold;
    std::optional<int> overlap;
    std::optional<float> sensitivity;
    std::optional<float> curveCoeff;
    std::optional<bool> inverted;

    // `base` with the named fields replaced.
    AxisSettings ApplyTo(AxisSettings base) const;
};

struct AxisMapping {
    int joystickAxis = 0;  // 0 X, 1 Y, 2 Z
    int cameraAxis = 0;    // 0 pan, 1 tilt, 2 zoom
};

// Throw UsageError naming the bad part.
AxisOverride ParseAxisOption(std::string_view text);
AxisMapping ParseMapOption(std::string_view text);

// "x", "y", "z" and "pan", "tilt", "zoom".
std::string_view JoystickAxisName(int axis);
std::string_view CameraAxisName(int axis);

}  // namespace vjm::tool
