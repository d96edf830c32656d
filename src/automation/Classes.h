// Creation of the six classes, for the module's factory: each creates a new object
// and asks it for `iid`. Any thread.
#pragma once

#include "vjm/Unknown.h"

namespace vjm::automation {

HRESULT CreateVellJoystickHandler(const IID& iid, void** object);
HRESULT CreateVellJoystick(const IID& iid, void** object);
HRESULT CreateVellJogDialHandler(const IID& iid, void** object);
HRESULT CreateVellJogDial(const IID& iid, void** object);
HRESULT CreateVellKeyPadHandler(const IID& iid, void** object);
HRESULT CreateVellKeyPad(const IID& iid, void** object);

}  // namespace vjm::automation
