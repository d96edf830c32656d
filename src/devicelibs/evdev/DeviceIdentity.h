// The GUIDs and name under which an evdev joystick is known to the callers.
//
// The instance GUID is a hash of the bus type, vendor and product ids, the
// physical path (the USB port; the unique id or the node path when the kernel
// reports none) and the name, so that the same device on the same port gets the
// same GUID in every run. The product GUID has DirectInput's form
// PPPPVVVV-0000-0000-0000-504944564944. Pure functions; any thread.
#pragma once

#include "devicelibs/evdev/DeviceSource.h"
#include "platform/Guid.h"

#include <string>

namespace vjm::evdev {

// The text the instance GUID is derived from. Two nodes that give the same key
// are the same device.
std::string IdentityKey(const DeviceCapabilities& caps, const std::string& node);

// ordinal > 0 tells apart devices whose keys are equal, in discovery order.
Guid InstanceGuidFor(const std::string& identityKey, int ordinal);

Guid ProductGuidFor(const DeviceCapabilities& caps);

}  // namespace vjm::evdev
