/*
 * Sets up the shared Log instance with fixed names, so callers pass nothing.
 */
#include "automation/LogSettings.h"

#include "diagnostics/Log.h"

namespace vjm::automation {

void ConfigureLog() {
    Log::Instance().Configure("Joystick", "Vell Joystick Module");
}

}  // namespace vjm::automation
