// The demo's built-in scenario: a simulated joystick that sweeps right, pushes
// up, zooms in, lets go and presses buttons, and what a camera driven by it must
// end up doing.
//
// Plain data and pure functions; safe from any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vjm::tool {

struct DemoStep {
    int atMs;                                    // from the joystick's first poll
    std::optional<int> x, y, z;                  // new stick positions
    std::optional<std::pair<int, bool>> button;  // button index, pressed
    const char* what;                            // shown in the live view
};

const std::vector<DemoStep>& DemoSteps();
constexpr const char* kDemoJoystickName = "VJM Demo Stick";
// The last step plus time for its effect to reach the camera.
int DemoLengthMs();

// The scenario file (sim/README.md format) with the demo joystick.
std::string DemoScenarioJson();

// Camera speeds (pan, tilt, zoom) wanted after each step, with the default axis
// settings; a step that changes no speed repeats the previous triple.
std::vector<std::array<int, 3>> DemoSpeedsAfterEachStep();

// Where the camera ends (position += speed x seconds) if every speed change took
// effect exactly at its step's time.
std::array<double, 3> DemoExpectedPosition();

// The tolerance per camera axis: a change reaches the camera one poll interval
// (the stick is read every 30 ms) plus one request round trip after its step, so
// each start and each stop of a speed may be late by a different amount. With a
// spread of at most kLatencySpreadMs between any two changes, the position can
// be off by at most the spread times the total rise of that axis's speed.
constexpr int kLatencySpreadMs = 100;
std::array<double, 3> DemoTolerance();

}  // namespace vjm::tool
