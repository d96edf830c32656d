// The text and consequence of an error that a device object reports: what the
// Error event says, and whether the device is deactivated first (internal errors
// and codes the object does not know stop the device until it is activated again).
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

#include "vjm/Result.h"

namespace vjm::automation {

struct ErrorReport {
    std::string text;
    bool deactivate;
};

ErrorReport JoystickErrorReport(HRESULT code, std::string_view info);
ErrorReport JogDialErrorReport(HRESULT code);
ErrorReport KeyPadErrorReport(HRESULT code);

}  // namespace vjm::automation
