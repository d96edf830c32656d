/*
 * Checks how CreateInputSystem chooses what it builds: from the scenario file that VJM_SIMULATION
 * names, or from a factory installed with SetInputSystemFactory. One test walks through the
 * choices in order, so each stage relies on the environment, file and factory left by the stage
 * before. The names of the attached devices tell which choice was made.
 */
#include "devicelibs/InputSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "devicelibs/sim/SimInputWorld.h"

namespace vjm {
namespace {

std::vector<std::string> Names(InputSystem& system) {
    std::vector<std::string> names;
    system.EnumDevices(kDeviceClassGameController, kEnumAttachedOnly,
                       [&](const InputDeviceInstance& d) {
                           names.push_back(d.instanceName);
                           return true;
                       });
    return names;
}

TEST(CreateInputSystem, SimulationFileIsChosenRefusedFilesAreRetried) {
    // One file per process: the sanitizer builds may run this test at the same time.
    const std::string path =
        ::testing::TempDir() + "input_system_test_" + std::to_string(getpid()) + ".json";
    { std::ofstream(path) << R"({"joysticks": [{"name": "Sim Stick", "axes": ["x", "y", "w"]}]})"; }
    ASSERT_EQ(setenv("VJM_SIMULATION", path.c_str(), 1), 0);
    std::unique_ptr<InputSystem> system;
    // The axis "w" is unknown, so the whole file is refused and the caller's pointer stays null.
    EXPECT_EQ(CreateInputSystem(system), E_FAIL);
    EXPECT_EQ(system, nullptr);

    { std::ofstream(path) << R"({"joysticks": [{"name": "Sim Stick", "axes": ["x", "y"]}]})"; }
    // The same path now succeeds, so a refusal must not be remembered between calls.
    ASSERT_EQ(CreateInputSystem(system), S_OK);
    EXPECT_EQ(Names(*system), std::vector<std::string>{"Sim Stick"});

    // A factory wins over the environment; an empty one gives the choice back.
    auto world = SimInputWorld::Create();
    SetInputSystemFactory([world] { return world->CreateInputSystem(); });
    ASSERT_EQ(CreateInputSystem(system), S_OK);
    // The world has no joysticks, so an empty list proves that "Sim Stick" from the file was not
    // used.
    EXPECT_TRUE(Names(*system).empty());
    SetInputSystemFactory(nullptr);
    ASSERT_EQ(CreateInputSystem(system), S_OK);
    EXPECT_EQ(Names(*system).size(), 1u);

    unsetenv("VJM_SIMULATION");
    std::remove(path.c_str());
}

}  // namespace
}  // namespace vjm
