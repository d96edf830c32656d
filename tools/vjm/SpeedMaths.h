// The joystick's speed maths as the curve plot and the demo need it: the speed a
// camera gets from a stick held still at one position.
//
// This is the one place where the tool reaches past the public headers, into the
// joystick's own curve and poll filter, so the plot can never drift from what the
// library sends. Pure functions; safe from any thread.
#pragma once

#include "AxisOptions.h"

namespace vjm::tool {

constexpr int kStickRange = 1000;  // positions run from -1000 to 1000

// The settings a joystick starts with for axis 0 (X), 1 (Y) or 2 (Z).
AxisSettings DefaultAxisSettings(int axis);

// Dead zone and end stop of the poll filter, then the speed curve (-100..100).
int HeldStickSpeed(int position, const AxisSettings& settings);

}  // namespace vjm::tool
