// Finds the joysticks attached to the machine.
//
// With udev running (its control socket exists), asks libudev for the input
// devices marked ID_INPUT_JOYSTICK=1 and takes their event nodes. Without udev
// (containers, minimal systems, a guest kernel booted for tests), scans the
// event* nodes of a folder and keeps those that DeviceClass calls joysticks.
// Each candidate is opened through the device source to learn its name and ids;
// a node that cannot be opened is skipped with a log entry. Nodes are reported
// in the order of their numbers.
//
// Holds only its settings and the source; any thread may call FindAll, also
// several at once (the source must allow that).
#pragma once

#include "devicelibs/evdev/DeviceSource.h"
#include "platform/Guid.h"

#include <memory>
#include <string>
#include <vector>

namespace vjm::evdev {

struct FinderSettings {
    std::string scanFolder = "/dev/input";
    std::string udevControl = "/run/udev/control";  // udev counts as running while this exists
};

enum class DiscoveryMethod { Udev, FolderScan };

struct FoundJoystick {
    std::string node;
    std::string identityKey;
    DeviceCapabilities caps;
    Guid instanceGuid;
    Guid productGuid;
};

struct SkippedNode {
    std::string node;
    int error = 0;
};

struct Discovery {
    DiscoveryMethod method = DiscoveryMethod::FolderScan;
    std::vector<FoundJoystick> joysticks;
    std::vector<SkippedNode> skipped;
};

class JoystickFinder {
  public:
    JoystickFinder(std::shared_ptr<DeviceSource> source, FinderSettings settings);

    // With logging, writes which way was taken and every skipped node.
    Discovery FindAll(bool logging = true) const;

    DeviceSource& Source() const { return *mySource; }

  private:
    // Event nodes that udev marks as joysticks; false if udev cannot be asked.
    bool UdevJoystickNodes(std::vector<std::string>& nodes) const;
    std::vector<std::string> ScannedNodes(bool logging) const;

    std::shared_ptr<DeviceSource> mySource;
    FinderSettings mySettings;
};

}  // namespace vjm::evdev
