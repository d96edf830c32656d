/*
 * Turns the words of --axis and --map into axis numbers and optional settings, and axis numbers
 * back into names. Both parsers split their text at the first colon and resolve axis words through
 * one shared lookup, so names and digits work alike in either option. An axis option yields only
 * the settings that were named; laying them over a base is a separate step for the caller. Bad
 * input leaves as a UsageError, and nothing is kept between calls.
 */
#include "AxisOptions.h"

#include <array>
#include <string>

#include "CommandLine.h"

namespace vjm::tool {

namespace {

// The position in each array is the axis number that the parsers return and the name functions
// take, so reordering the entries changes what 0, 1 and 2 mean.
constexpr std::array<std::string_view, 3> kJoystickAxes = {"x", "y", "z"};
constexpr std::array<std::string_view, 3> kCameraAxes = {"pan", "tilt", "zoom"};

// Ranges the joystick accepts for a configuration.
constexpr int kMaxWhole = 10000;
constexpr double kMaxSensitivity = 10000.0;
constexpr double kMaxCurve = 100.0;

// The match is exact and case-sensitive: "y" and "1" both give 1, while "Y", "01" and an empty
// word throw.
int AxisIndex(std::string_view word, const std::array<std::string_view, 3>& names,
              std::string_view what) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (word == names[i] || word == std::to_string(i))
            return static_cast<int>(i);
    }
    throw UsageError(std::string(what) + ": \"" + std::string(word) + "\" is not one of " +
                     std::string(names[0]) + ", " + std::string(names[1]) + ", " +
                     std::string(names[2]));
}

}  // namespace

AxisSettings AxisOverride::ApplyTo(AxisSettings base) const {
    if (deadzone)
        base.deadzone = *deadzone;
    if (threshold)
        base.threshold = *threshold;
    if (overlap)
        base.overlap = *overlap;
    if (sensitivity)
        base.sensitivity = *sensitivity;
    if (curveCoeff)
        base.curveCoeff = *curveCoeff;
    // Like the tests above, this asks whether the field was named, not what it holds, so
    // inverted=false still replaces a true in the base.
    if (inverted)
        base.inverted = *inverted;
    return base;
}

AxisOverride ParseAxisOption(std::string_view text) {
    auto colon = text.find(':');
    AxisOverride result;
    result.axis = AxisIndex(text.substr(0, colon), kJoystickAxes, "--axis");
    // A bare axis such as "x" is valid: no field is set, and ApplyTo() then returns its base
    // unchanged.
    if (colon == std::string_view::npos)
        return result;
    std::string_view rest = text.substr(colon + 1);
    // Each pass cuts one item off the front, so "deadzone=40,curve=0.2" is handled as two. A
    // trailing comma leaves nothing to read and is accepted, but an empty item between two commas
    // fails the '=' test. If a key is repeated, the last value wins.
    while (!rest.empty()) {
        auto comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        auto equals = item.find('=');
        if (equals == std::string_view::npos) {
            throw UsageError("--axis: \"" + std::string(item) + "\" is not NAME=VALUE");
        }
        std::string_view key = item.substr(0, equals);
        std::string_view value = item.substr(equals + 1);
        std::string what = "--axis " + std::string(key);
        if (key == "deadzone") {
            result.deadzone = static_cast<int>(ParseInteger(value, what, 0, kMaxWhole));
        } else if (key == "threshold") {
            result.threshold = static_cast<int>(ParseInteger(value, what, 0, kMaxWhole));
        } else if (key == "overlap") {
            result.overlap = static_cast<int>(ParseInteger(value, what, 0, kMaxWhole));
        } else if (key == "sensitivity") {
            // The only setting that may be negative, so its limit applies on both sides of zero.
            result.sensitivity =
                static_cast<float>(ParseNumber(value, what, -kMaxSensitivity, kMaxSensitivity));
        } else if (key == "curve") {
            result.curveCoeff = static_cast<float>(ParseNumber(value, what, 0.0, kMaxCurve));
        } else if (key == "inverted") {
            result.inverted = ParseBool(value, what);
        } else {
            throw UsageError("--axis: unknown setting \"" + std::string(key) +
                             "\" (deadzone, threshold, overlap, sensitivity, curve, inverted)");
        }
    }
    return result;
}

AxisMapping ParseMapOption(std::string_view text) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        throw UsageError("--map: \"" + std::string(text) + "\" is not JOYAXIS:CAMAXIS");
    }
    // Braced initialisers run left to right, so the joystick word is checked first. "z:tilt" gives
    // {2, 1}.
    return {AxisIndex(text.substr(0, colon), kJoystickAxes, "--map"),
            AxisIndex(text.substr(colon + 1), kCameraAxes, "--map")};
}

std::string_view JoystickAxisName(int axis) {
    // at() throws std::out_of_range for a number outside 0 to 2; a negative one becomes a huge
    // index and throws as well.
    return kJoystickAxes.at(axis);
}
std::string_view CameraAxisName(int axis) {
    return kCameraAxes.at(axis);
}

}  // namespace vjm::tool
