/*
 * Holds one table of timed stick and button steps and derives everything else from it: the
 * scenario JSON that is played, the speeds after each step, the end position and its tolerance.
 * The speeds come from HeldStickSpeed with the default axis settings, so the expectations follow
 * when those change. The arrays are indexed 0 to 2 for the x, y and z stick axes, and the steps
 * must stay in time order because the sums use the gaps between them.
 */
#include "DemoScenario.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "SpeedMaths.h"

namespace vjm::tool {

namespace {

constexpr int kSettleMs = 600;

std::array<int, 3> SpeedsFor(const std::array<int, 3>& stick) {
    std::array<int, 3> speeds{};
    for (int axis = 0; axis < 3; ++axis) {
        speeds[axis] = HeldStickSpeed(stick[axis], DefaultAxisSettings(axis));
    }
    return speeds;
}

}  // namespace

const std::vector<DemoStep>& DemoSteps() {
    // An empty optional means the axis stays where it was, while 0 moves it back to the centre.
    static const std::vector<DemoStep> steps = {
        {200, 250, {}, {}, {}, "sweep right"},
        {400, 500, {}, {}, {}, "sweep right"},
        {600, 750, {}, {}, {}, "sweep right"},
        {800, 1000, {}, {}, {}, "sweep right, full"},
        {1200, 0, {}, {}, {}, "release"},
        {1400, {}, -1000, {}, {}, "up"},
        {1900, {}, 0, {}, {}, "release"},
        {2100, {}, {}, 600, {}, "zoom in"},
        {2600, {}, {}, 0, {}, "release"},
        {2800, {}, {}, {}, std::pair{0, true}, "button 0"},
        {2900, {}, {}, {}, std::pair{0, false}, "button 0"},
        {3000, {}, {}, {}, std::pair{1, true}, "button 1"},
        {3100, {}, {}, {}, std::pair{1, false}, "button 1"},
    };
    return steps;
}

int DemoLengthMs() {
    // With the last step at 3100 this gives 3700 ms.
    return DemoSteps().back().atMs + kSettleMs;
}

std::string DemoScenarioJson() {
    // The ordered type keeps keys in the order they are added; plain json would sort them.
    nlohmann::ordered_json timeline = nlohmann::ordered_json::array();
    // Centres all three axes at time 0, so the first step starts from a known position.
    timeline.push_back({{"at", 0}, {"x", 0}, {"y", 0}, {"z", 0}});
    for (const DemoStep& step : DemoSteps()) {
        nlohmann::ordered_json entry = {{"at", step.atMs}};
        if (step.x)
            entry["x"] = *step.x;
        if (step.y)
            entry["y"] = *step.y;
        if (step.z)
            entry["z"] = *step.z;
        if (step.button) {
            // The index is turned into a string so that the braces build an object such as {"0":
            // true}; with a number first they would build a nested array.
            entry["buttons"] = {{std::to_string(step.button->first), step.button->second}};
        }
        timeline.push_back(entry);
    }
    nlohmann::ordered_json joystick = {{"name", kDemoJoystickName},
                                       {"axes", {"x", "y", "z"}},
                                       {"buttons", 4},
                                       {"timeline", timeline}};
    return nlohmann::ordered_json{{"joysticks", {joystick}}}.dump(2);
}

std::vector<std::array<int, 3>> DemoSpeedsAfterEachStep() {
    std::vector<std::array<int, 3>> result;
    // Carries the stick position from step to step, because a step names only the axes it moves.
    // Every step adds one entry, so result[i] belongs to step i.
    std::array<int, 3> stick{};
    for (const DemoStep& step : DemoSteps()) {
        if (step.x)
            stick[0] = *step.x;
        if (step.y)
            stick[1] = *step.y;
        if (step.z)
            stick[2] = *step.z;
        result.push_back(SpeedsFor(stick));
    }
    return result;
}

std::array<double, 3> DemoExpectedPosition() {
    const auto& steps = DemoSteps();
    const auto speeds = DemoSpeedsAfterEachStep();
    std::array<double, 3> position{};
    // Speed i holds until step i + 1: a speed of 50 from 1400 to 1900 ms adds 25. The last step
    // adds nothing, so the scenario has to end with the stick at rest.
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        const double seconds = (steps[i + 1].atMs - steps[i].atMs) / 1000.0;
        for (int axis = 0; axis < 3; ++axis) position[axis] += speeds[i][axis] * seconds;
    }
    return position;
}

std::array<double, 3> DemoTolerance() {
    std::array<double, 3> rise{};
    std::array<int, 3> previous{};
    for (const auto& speeds : DemoSpeedsAfterEachStep()) {
        for (int axis = 0; axis < 3; ++axis) {
            // Counts only growth in magnitude. Speeds of 10, 40 and 0 give a rise of 40, and so a
            // tolerance of 40 * 100 / 1000 = 4.
            rise[axis] += std::max(0, std::abs(speeds[axis]) - std::abs(previous[axis]));
        }
        previous = speeds;
    }
    // The floor of 1.0 leaves some room on an axis that hardly moves.
    for (double& r : rise) r = std::max(1.0, r * kLatencySpreadMs / 1000.0);
    return rise;
}

}  // namespace vjm::tool
