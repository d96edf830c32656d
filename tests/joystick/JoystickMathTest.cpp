/*
 * Checks the arithmetic between a raw stick position and the speed wanted from the camera.
 * FilterJoystickAxes first cleans the position, using the previous filtered state and a direction
 * per axis. AxisSpeed then turns a position into a signed speed, and WantedSpeeds does so for pan,
 * tilt and zoom through the axis map, holding back changes too small to send. The tests call these
 * functions directly with tables of inputs, so neither a device nor a thread takes part.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "joystick/AxisConfiguration.h"
#include "joystick/AxisFilter.h"
#include "joystick/SpeedComputation.h"

namespace vjm {
namespace {

// The defaults leave the curve as the only influence, so a row names sensitivity or inversion only
// when it tests them.
AxisConfiguration Curve(float curveCoeff, float sensitivity = 1.0f, bool inverted = false) {
    AxisConfiguration configuration;
    configuration.curveCoeff = curveCoeff;
    configuration.sensitivity = sensitivity;
    configuration.inverted = inverted;
    return configuration;
}

// The coefficient blends a straight line with a bent curve. At position 500 of 1000, coefficient 0
// gives 50, coefficient 1 gives 24, and the default gives 37, midway between them. Close to the
// end the speed jumps to full: 990 on the straight line would be 99 but gives 100. Sensitivity
// multiplies before the fraction is dropped, so doubling gives 75 and not 74, and the result stays
// within 100 however large the sensitivity.
TEST(AxisSpeed, FollowsTheBlendedCurveAndSnapsNearFullSpeed) {
    struct Row {
        std::int32_t position;
        AxisConfiguration configuration;
        std::int32_t speed;
    };
    const AxisConfiguration defaults;
    const Row rows[] = {
        {0, defaults, 0},
        {26, defaults, 1},
        {100, defaults, 5},
        {250, defaults, 15},
        {500, defaults, 37},
        {750, defaults, 65},
        {900, defaults, 85},
        {960, defaults, 94},
        {999, defaults, 100},
        {1000, defaults, 100},
        {-500, defaults, -37},
        {-999, defaults, -100},
        {500, Curve(0.0f), 50},
        {500, Curve(1.0f), 24},
        {-500, Curve(1.0f), -24},
        {990, Curve(0.0f), 99 + 1},
        {-990, Curve(0.0f), -100},
        {500, Curve(0.5f, 2.0f), 75},
        {500, Curve(0.5f, -1.0f), -37},
        {500, Curve(0.5f, 1.0f, true), -37},
        {1000, Curve(0.5f, 10000.0f), 100},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(AxisSpeed(row.position, 100, 1000, row.configuration), row.speed)
            << "position " << row.position << " c " << row.configuration.curveCoeff << " s "
            << row.configuration.sensitivity << " inverted " << row.configuration.inverted;
    }
}

// With a range of 0 the division gives NaN for position 0 and infinity for position 5. Converting
// either to an integer is undefined in C++, so the results 0 and 100 have to be settled before the
// conversion.
TEST(AxisSpeed, DegenerateRangeGivesNoSpeedInsteadOfUndefinedConversion) {
    EXPECT_EQ(AxisSpeed(0, 100, 0, AxisConfiguration{}), 0);
    EXPECT_EQ(AxisSpeed(5, 100, 0, AxisConfiguration{}), 100);
}

TEST(AxisConfiguration, ValidationRanges) {
    struct Row {
        std::uint32_t axis;
        AxisConfiguration configuration;
        HRESULT expected;
    };
    // Starts from a default configuration, which is valid, and changes one field, so a rejected
    // row can only be due to that field.
    auto with = [](auto change) {
        AxisConfiguration c;
        change(c);
        return c;
    };
    // Limits are inclusive: a dead zone of 10000 passes and 10001 fails. Axis numbers are unsigned
    // and end at 2, so a -1 passed by a caller arrives as 0xFFFFFFFF and is refused. NaN needs its
    // own row because it compares false with both limits and would slip through a plain "below or
    // above" check.
    const Row rows[] = {
        {0, {}, S_OK},
        {2, {}, S_OK},
        {3, {}, E_INVALIDARG},
        {0xFFFFFFFFu, {}, E_INVALIDARG},
        {0, with([](auto& c) { c.deadzone = -1; }), E_INVALIDARG},
        {0, with([](auto& c) { c.deadzone = 10000; }), S_OK},
        {0, with([](auto& c) { c.deadzone = 10001; }), E_INVALIDARG},
        {0, with([](auto& c) { c.threshold = -1; }), E_INVALIDARG},
        {0, with([](auto& c) { c.overlap = 10001; }), E_INVALIDARG},
        {0, with([](auto& c) { c.sensitivity = -10000.0f; }), S_OK},
        {0, with([](auto& c) { c.sensitivity = 10000.5f; }), E_INVALIDARG},
        {0, with([](auto& c) { c.sensitivity = std::nanf(""); }), E_INVALIDARG},
        {0, with([](auto& c) { c.curveCoeff = 100.0f; }), S_OK},
        {0, with([](auto& c) { c.curveCoeff = 101.0f; }), E_INVALIDARG},
        {0, with([](auto& c) { c.curveCoeff = -0.1f; }), E_INVALIDARG},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(ValidateAxisConfiguration(rows[i].axis, rows[i].configuration), rows[i].expected)
            << "row " << i;
    }
}

TEST(WantedSpeeds, MapsJoystickAxesToCameraAxesWithDefaults) {
    SpeedInputs inputs;
    inputs.configurations = DefaultAxisConfigurations();
    using Speeds = std::array<std::int32_t, 3>;
    // The second argument holds the X, Y and Z positions, the third the pan, tilt and zoom speeds
    // sent last.
    EXPECT_EQ(WantedSpeeds(inputs, {500, 0, 0}, {0, 0, 0}), (Speeds{37, 0, 0}));
    EXPECT_EQ(WantedSpeeds(inputs, {0, -1000, 0}, {0, 0, 0}), (Speeds{0, 100, 0}));  // Y inverted
    EXPECT_EQ(WantedSpeeds(inputs, {0, 0, -500}, {0, 0, 0}), (Speeds{0, 0, -37}));

    inputs.cameraAxisMap = {0, 0, 2};  // tilt follows X too
    // Tilt is 37 and not -37: curve and inversion belong to the joystick axis that drives it, here
    // X, so the inversion of Y has no effect.
    EXPECT_EQ(WantedSpeeds(inputs, {500, 0, 0}, {0, 0, 0}), (Speeds{37, 37, 0}));
    inputs.cameraAxisMap = {7, 1, 2};  // a map entry naming no axis drives nothing
    EXPECT_EQ(WantedSpeeds(inputs, {500, 0, 0}, {0, 0, 0}), (Speeds{0, 0, 0}));
}

// A change smaller than the threshold keeps the last sent speed, and one equal to it goes out:
// with threshold 5 and 40 sent last, 43 stays at 40 but 45 and 35 are taken. Zero is exempt,
// because otherwise a camera moving at speed 4 would never be told to stop.
TEST(WantedSpeeds, ThresholdOfTheCameraAxisHoldsBackSmallChanges) {
    SpeedInputs inputs;
    inputs.configurations = DefaultAxisConfigurations();
    inputs.configurations[0].threshold = 5;
    inputs.configurations[0].curveCoeff = 0.0f;  // linear: speed = position / 10
    struct Row {
        std::int32_t position;  // of X, driving pan
        std::int32_t lastSent;  // pan
        std::int32_t expected;  // pan
    };
    const Row rows[] = {
        {430, 40, 40},                             // 43 is held back
        {450, 40, 45}, {350, 40, 35}, {20, 4, 4},  // 2 is held back
        {30, 0, 0},                                // 3 is held back
        {0, 4, 0},                                 // a stop always goes out
        {0, 3, 0},     {0, -4, 0},    {0, 5, 0},  {0, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto speeds =
            WantedSpeeds(inputs, {rows[i].position, 0, 0}, {rows[i].lastSent, 0, 0});
        EXPECT_EQ(speeds, (std::array<std::int32_t, 3>{rows[i].expected, 0, 0})) << "row " << i;
    }
}

class AxisFilterTest : public ::testing::Test {
  protected:
    // Runs one filter pass and keeps the result as the previous state.
    JoystickState Pass(std::int32_t x, std::int32_t y = 0, std::int32_t z = 0,
                       std::int32_t rz = 0) {
        JoystickState state{};
        state.x = x;
        state.y = y;
        state.z = z;
        state.rz = rz;
        // The filter rewrites state in place and updates direction. Later passes therefore compare
        // with what was reported, not with the raw reading.
        FilterJoystickAxes(state, previous, filters, direction, 1000);
        previous = state;
        return state;
    }

    // The same values for each axis: 25 is the dead zone, the noise of 0 is switched on by the
    // test that needs it, and 50 sizes the reversals to ignore.
    std::array<AxisFilter, 3> filters{{{25, 0, 50}, {25, 0, 50}, {25, 0, 50}}};
    std::array<std::int32_t, 3> direction{};
    JoystickState previous{};
};

TEST_F(AxisFilterTest, DeadZoneAndEndStops) {
    struct Row {
        std::int32_t in;
        std::int32_t out;
    };
    const Row rows[] = {{20, 0},     {25, 0},     {-25, 0},      {26, 26},     {970, 970},
                        {971, 1000}, {980, 1000}, {-971, -1000}, {-970, -970}, {0, 0}};
    for (const Row& row : rows) {
        // Each row starts from rest; otherwise the position and direction left by the row before
        // could hold the new value back as a small reversal.
        direction = {0, 0, 0};
        previous = JoystickState{};
        EXPECT_EQ(Pass(row.in).x, row.out) << "x " << row.in;
    }
}

// Steps are measured from the last reported value. The raw 260 is reported as 300, so the
// following 200 counts as 100 back and not 60. Returning to the centre clears the direction, and
// the next push may go either way.
TEST_F(AxisFilterTest, SmallReversalsAreIgnoredLargeOnesTurnTheDirection) {
    EXPECT_EQ(Pass(100).x, 100);
    EXPECT_EQ(direction[0], 1);
    EXPECT_EQ(Pass(300).x, 300);
    EXPECT_EQ(Pass(260).x, 300);  // a step back of 40 is ignored
    EXPECT_EQ(direction[0], 1);
    EXPECT_EQ(Pass(200).x, 200);  // a step back of 100 is not
    EXPECT_EQ(direction[0], -1);
    EXPECT_EQ(Pass(240).x, 200);  // now a step forward of 40 is the small reversal
    EXPECT_EQ(Pass(0).x, 0);
    EXPECT_EQ(direction[0], 0);
}

TEST_F(AxisFilterTest, TwistDrivesZoomWhenDeflectedFurther) {
    EXPECT_EQ(Pass(0, 0, 100, -400).z, -400);
    previous = JoystickState{};
    direction = {0, 0, 0};
    EXPECT_EQ(Pass(0, 0, 500, -400).z, 500);
    previous = JoystickState{};
    direction = {0, 0, 0};
    // The smallest 32-bit integer has no positive counterpart, so comparing deflections by a plain
    // absolute value would overflow. The result is limited to the end of the range.
    EXPECT_EQ(Pass(0, 0, std::numeric_limits<std::int32_t>::min(), 0).z, -1000);
}

// The held value stays the reference: 110 is within 10 of 100 and is dropped, then 111 is compared
// with 100, not 110, and passes. A slow drift thus gets through once it adds up to more than the
// noise.
TEST_F(AxisFilterTest, NoiseHoldsChangesUpToItsSize) {
    filters[0].noise = 10;
    EXPECT_EQ(Pass(100).x, 100);
    EXPECT_EQ(Pass(110).x, 100);
    EXPECT_EQ(Pass(111).x, 111);
}

}  // namespace
}  // namespace vjm
