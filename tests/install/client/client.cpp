// The smallest client of the installed library: count the joysticks.
#include <cstdio>

#include "vjm/VellJoystickModule.h"

int main() {
    vjm::ComPtr<vjm::IVellJoystickHandler> handler;
    if (vjm::Failed(vjm::CreateInstance("VellJoystickModule.VellJoystickHandler", handler)))
        return 1;
    std::int32_t count = -1;
    handler->EnumerateJoysticks(&count);
    std::printf("joysticks: %d\n", count);
    return count >= 0 ? 0 : 1;
}
