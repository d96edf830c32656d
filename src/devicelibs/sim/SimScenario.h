// Reading simulated joysticks from a scenario file (format: sim/README.md).
//
// Free functions; safe from any thread. A scenario that cannot be used is refused
// as a whole, with a message that names the file, the line and column (syntax) or
// the field path (content), and what is wrong. Top-level keys other than
// "joysticks" belong to other simulated devices and are ignored here.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "devicelibs/sim/SimInputWorld.h"

namespace vjm {

// Builds a world from scenario text; `source` names the text in messages. nullptr
// and `error` set if the scenario is refused.
std::shared_ptr<SimInputWorld> ParseSimScenario(std::string_view text, const std::string& source,
                                                const TickClock& clock, std::string& error);

// Reads and parses a scenario file.
std::shared_ptr<SimInputWorld> LoadSimScenarioFile(const std::string& path, const TickClock& clock,
                                                   std::string& error);

// The world of the file named by VJM_SIMULATION, read once per process and shared
// by every input system created afterwards (real time). nullptr if the variable is
// unset or empty, or the file is refused (then `error` is set and the next call
// tries again).
std::shared_ptr<SimInputWorld> SimulationWorldFromEnvironment(std::string& error);

}  // namespace vjm
