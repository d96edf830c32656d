// The debug log configuration every handler makes when it is created: log name
// "Joystick", registry subkey "Vell Joystick Module" (only the first configuration
// in the process reads the settings). Any thread.
#pragma once

namespace vjm::automation {

void ConfigureLog();

}  // namespace vjm::automation
