/*
 * Turns the event nodes of the machine into a list of identified joysticks. FindAll gets candidate
 * paths from udev or, failing that, from a folder scan, sorts them by number, then opens each one
 * to read its capabilities. Nodes that fail to open go to the skipped list with their errno; the
 * rest get an identity key and two GUIDs. The opened devices are closed again at the end of each
 * round, so the result holds only copied data.
 */
#include "devicelibs/evdev/JoystickFinder.h"

#include "devicelibs/evdev/DeviceClass.h"
#include "devicelibs/evdev/DeviceIdentity.h"
#include "diagnostics/Log.h"

#include <dirent.h>
#include <libudev.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

namespace vjm::evdev {
namespace {

constexpr const char* kLogFunction = "EvdevInputSystem";

// The number of an "eventN" name, or -1 for any other name.
long EventNumber(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // Demands at least one character after "event", so a bare "event" is rejected.
    if (base.size() <= 5 || base.compare(0, 5, "event") != 0)
        return -1;
    long number = 0;
    for (std::size_t i = 5; i < base.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(base[i])))
            return -1;
        // Checked before the multiplication: the largest value let through is 100000000, which
        // grows to at most 1000000009 and still fits a 32-bit long.
        if (number > 100000000)
            return -1;
        number = number * 10 + (base[i] - '0');
    }
    return number;
}

// Plain text order would put event10 before event2. The name breaks ties such as event1 and
// event01.
void SortByNumber(std::vector<std::string>& nodes) {
    std::sort(nodes.begin(), nodes.end(), [](const std::string& a, const std::string& b) {
        return std::make_pair(EventNumber(a), a) < std::make_pair(EventNumber(b), b);
    });
}

}  // namespace

JoystickFinder::JoystickFinder(std::shared_ptr<DeviceSource> source, FinderSettings settings)
    : mySource(std::move(source)), mySettings(std::move(settings)) {}

Discovery JoystickFinder::FindAll(bool logging) const {
    Discovery discovery;
    std::vector<std::string> nodes;
    const bool udevRunning = ::access(mySettings.udevControl.c_str(), F_OK) == 0;
    // The control socket may exist while udev still cannot be queried; a false return then leads
    // to the folder scan too.
    if (udevRunning && UdevJoystickNodes(nodes)) {
        discovery.method = DiscoveryMethod::Udev;
        if (logging)
            VJM_LOG_TRACE(kLogFunction, "Finding joysticks through udev");
    } else {
        discovery.method = DiscoveryMethod::FolderScan;
        if (logging) {
            VJM_LOG_TRACE(kLogFunction, "%s; scanning %s for joysticks",
                          udevRunning ? "udev cannot be asked" : "udev is not running",
                          mySettings.scanFolder.c_str());
        }
        nodes = ScannedNodes(logging);
    }
    SortByNumber(nodes);

    // Counts the joysticks met so far per identity key. Two devices with equal keys get the
    // numbers 0 and 1, which keeps their instance GUIDs apart; the sorting above makes that
    // numbering follow the node order.
    std::map<std::string, int> keysSeen;
    for (const std::string& node : nodes) {
        int error = 0;
        std::unique_ptr<OpenDevice> device = mySource->Open(node, error);
        if (!device) {
            // In a scan, nodes that are not joysticks fail alike; their names tell them apart.
            if (logging)
                VJM_LOG_ERROR(kLogFunction, "Cannot open %s: %s", node.c_str(),
                              std::strerror(error));
            discovery.skipped.push_back(SkippedNode{node, error});
            continue;
        }
        const DeviceCapabilities& caps = device->Capabilities();
        // Only a scan needs this test, as udev's list is already limited to joysticks. A node
        // dropped here is not recorded as skipped.
        if (discovery.method == DiscoveryMethod::FolderScan && !IsJoystick(caps))
            continue;
        FoundJoystick found;
        found.node = node;
        found.identityKey = IdentityKey(caps, node);
        found.caps = caps;
        found.instanceGuid = InstanceGuidFor(found.identityKey, keysSeen[found.identityKey]++);
        found.productGuid = ProductGuidFor(caps);
        discovery.joysticks.push_back(std::move(found));
    }
    return discovery;
}

// True means the query worked, even if it found nothing; an empty answer must not trigger a folder
// scan. Each udev object made here is released before returning.
bool JoystickFinder::UdevJoystickNodes(std::vector<std::string>& nodes) const {
    udev* context = udev_new();
    if (!context)
        return false;
    udev_enumerate* enumerate = udev_enumerate_new(context);
    bool asked = false;
    if (enumerate && udev_enumerate_add_match_subsystem(enumerate, "input") >= 0 &&
        udev_enumerate_add_match_property(enumerate, "ID_INPUT_JOYSTICK", "1") >= 0 &&
        udev_enumerate_add_match_sysname(enumerate, "event*") >= 0 &&
        udev_enumerate_scan_devices(enumerate) >= 0) {
        asked = true;
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
            udev_device* device =
                udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
            // The device can vanish between the scan and this lookup.
            if (!device)
                continue;
            // The path belongs to the udev device, so it is copied into the vector before the
            // unref. Devices without a node are passed over.
            if (const char* node = udev_device_get_devnode(device))
                nodes.emplace_back(node);
            udev_device_unref(device);
        }
    }
    if (enumerate)
        udev_enumerate_unref(enumerate);
    udev_unref(context);
    return asked;
}

std::vector<std::string> JoystickFinder::ScannedNodes(bool logging) const {
    std::vector<std::string> nodes;
    DIR* folder = ::opendir(mySettings.scanFolder.c_str());
    if (!folder) {
        if (logging)
            VJM_LOG_TRACE(kLogFunction, "Cannot read %s: %s", mySettings.scanFolder.c_str(),
                          std::strerror(errno));
        // An unreadable folder counts as one without joysticks.
        return nodes;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        // Passes over ".", "..", and entries such as mouse0 or js0.
        if (EventNumber(name) < 0)
            continue;
        nodes.push_back(mySettings.scanFolder + "/" + name);
    }
    ::closedir(folder);
    return nodes;
}

}  // namespace vjm::evdev
