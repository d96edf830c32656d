#include "SpeedMaths.h"

#include "devicelibs/InputSystem.h"
#include "joystick/AxisConfiguration.h"
#include "joystick/AxisFilter.h"

namespace vjm::tool {

namespace {

constexpr int kMaxSpeed = 100;

AxisConfiguration ToConfiguration(const AxisSettings& s) {
    AxisConfiguration c;
    c.deadzone = s.deadzone;
    c.threshold = s.threshold;
    c.overlap = s.overlap;
    c.sensitivity = s.sensitivity;
    c.curveCoeff = s.curveCoeff;
    c.inverted = s.inverted;
    return c;
}

}  // namespace

AxisSettings DefaultAxisSettings(int axis) {
    const AxisConfiguration c = DefaultAxisConfigurations().at(axis);
    return {c.deadzone, c.threshold, c.overlap, c.sensitivity, c.curveCoeff, c.inverted};
}

int HeldStickSpeed(int position, const AxisSettings& settings) {
    // A stick that came to rest from the centre: no reversal, so only the dead
    // zone and the end stop of the filter act.
    JoystickState state{};
    JoystickState previous{};
    state.x = position;
    std::array<AxisFilter, 3> filters{};
    filters[0] = {settings.deadzone, 0, settings.overlap};
    std::array<std::int32_t, 3> direction{};
    FilterJoystickAxes(state, previous, filters, direction, kStickRange);
    return AxisSpeed(state.x, kMaxSpeed, kStickRange, ToConfiguration(settings));
}

}  // namespace vjm::tool
