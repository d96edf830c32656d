/*
 * Chooses the backend in a fixed order: an installed factory, then a simulated world from the
 * environment, then evdev. The first choice that applies is final, so a factory that returns null
 * or a refused scenario ends in E_FAIL instead of falling through to the next.
 */
#include "devicelibs/InputSystem.h"

#include <mutex>

#include "devicelibs/evdev/EvdevInputSystem.h"
#include "devicelibs/sim/SimScenario.h"
#include "diagnostics/Log.h"

namespace vjm {
namespace {

std::mutex theFactoryMutex;
InputSystemFactory theFactory;  // guarded by theFactoryMutex

}  // namespace

void SetInputSystemFactory(InputSystemFactory factory) {
    std::lock_guard<std::mutex> lock(theFactoryMutex);
    theFactory = std::move(factory);
}

HRESULT CreateInputSystem(std::unique_ptr<InputSystem>& system) {
    system.reset();
    InputSystemFactory factory;
    {
        // Copied under the lock but called after its release, so a factory may itself call
        // SetInputSystemFactory without deadlocking.
        std::lock_guard<std::mutex> lock(theFactoryMutex);
        factory = theFactory;
    }
    if (factory) {
        system = factory();
        return system ? S_OK : E_FAIL;
    }
    std::string error;
    if (std::shared_ptr<SimInputWorld> world = SimulationWorldFromEnvironment(error)) {
        system = world->CreateInputSystem();
        return S_OK;
    }
    if (!error.empty()) {
        VJM_LOG_ERROR("CreateInputSystem", "Simulation scenario refused: %s", error.c_str());
        return E_FAIL;
    }
    system = CreateEvdevInputSystem();
    if (!system) {
        VJM_LOG_ERROR("CreateInputSystem", "No input system available");
        return E_FAIL;
    }
    return S_OK;
}

}  // namespace vjm
