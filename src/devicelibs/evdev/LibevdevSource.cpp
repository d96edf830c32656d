/*
 * Opens kernel event nodes and translates libevdev's data and return codes into the types of
 * DeviceSource. Open creates the descriptor and the libevdev handle and passes both to a
 * LibevdevDevice, which copies the capabilities once and then serves events through Next. After a
 * Dropped result the caller has to read in sync mode until Empty to catch up with the device's
 * state.
 */
#include "devicelibs/evdev/LibevdevSource.h"

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <cerrno>

namespace vjm::evdev {
namespace {

// libevdev returns null for a missing phys or uniq, and a std::string must not be built from null.
const char* TextOrEmpty(const char* text) {
    return text ? text : "";
}

// A snapshot: axis values and pressed keys are those libevdev knows at the time of the call, and
// later events do not update them.
DeviceCapabilities ReadCapabilities(const libevdev* device) {
    DeviceCapabilities caps;
    caps.name = TextOrEmpty(libevdev_get_name(device));
    caps.phys = TextOrEmpty(libevdev_get_phys(device));
    caps.uniq = TextOrEmpty(libevdev_get_uniq(device));
    caps.bustype = static_cast<std::uint16_t>(libevdev_get_id_bustype(device));
    caps.vendor = static_cast<std::uint16_t>(libevdev_get_id_vendor(device));
    caps.product = static_cast<std::uint16_t>(libevdev_get_id_product(device));
    caps.version = static_cast<std::uint16_t>(libevdev_get_id_version(device));
    for (unsigned type = 0; type < EV_CNT; ++type) {
        if (libevdev_has_event_type(device, type))
            caps.eventTypes.set(type);
    }
    for (unsigned property = 0; property < INPUT_PROP_CNT; ++property) {
        if (libevdev_has_property(device, property))
            caps.properties.set(property);
    }
    for (unsigned code = 0; code < REL_CNT; ++code) {
        if (libevdev_has_event_code(device, EV_REL, code))
            caps.relativeAxes.set(code);
    }
    for (unsigned code = 0; code < KEY_CNT; ++code) {
        if (!libevdev_has_event_code(device, EV_KEY, code))
            continue;
        caps.keys.set(code);
        // Keys already held at opening send no press event, so their state has to be taken from
        // here.
        if (libevdev_get_event_value(device, EV_KEY, code) != 0)
            caps.keysDown.set(code);
    }
    for (unsigned code = 0; code < ABS_CNT; ++code) {
        if (!libevdev_has_event_code(device, EV_ABS, code))
            continue;
        const input_absinfo* info = libevdev_get_abs_info(device, code);
        if (!info)
            continue;
        caps.absoluteAxes[static_cast<std::uint16_t>(code)] = AxisInfo{
            info->value, info->minimum, info->maximum, info->fuzz, info->flat, info->resolution};
    }
    return caps;
}

class LibevdevDevice final : public OpenDevice {
  public:
    // Takes ownership of both the descriptor and the handle.
    LibevdevDevice(int fd, libevdev* device)
        : myFd(fd), myDevice(device), myCapabilities(ReadCapabilities(device)) {}
    ~LibevdevDevice() override {
        // libevdev_free does not close the descriptor, so it is closed separately, after the
        // handle that uses it is gone.
        libevdev_free(myDevice);
        ::close(myFd);
    }
    // A copy would free the handle and close the descriptor a second time.
    LibevdevDevice(const LibevdevDevice&) = delete;
    LibevdevDevice& operator=(const LibevdevDevice&) = delete;

    const DeviceCapabilities& Capabilities() const override { return myCapabilities; }

    // Fills event only when one was read and error only for Error; for Empty both stay untouched.
    ReadStatus Next(ReadMode mode, InputEvent& event, int& error) override {
        input_event raw{};
        const unsigned flags =
            mode == ReadMode::Sync ? LIBEVDEV_READ_FLAG_SYNC : LIBEVDEV_READ_FLAG_NORMAL;
        const int rc = libevdev_next_event(myDevice, flags, &raw);
        // In normal mode this means no event is waiting; in sync mode it means the delta has been
        // read to its end. Both become Empty.
        if (rc == -EAGAIN)
            return ReadStatus::Empty;
        if (rc < 0) {
            // libevdev returns negated errno values; callers get the positive number, for example
            // ENODEV for an unplugged device.
            error = -rc;
            return ReadStatus::Error;
        }
        event = InputEvent{raw.type, raw.code, raw.value};
        // The same status has two meanings. In normal mode it announces SYN_DROPPED, the start of
        // a sync; in sync mode it marks one event of the delta.
        if (rc == LIBEVDEV_READ_STATUS_SYNC) {
            return mode == ReadMode::Sync ? ReadStatus::SyncEvent : ReadStatus::Dropped;
        }
        return ReadStatus::Event;
    }

  private:
    int myFd;
    libevdev* myDevice;
    DeviceCapabilities myCapabilities;
};

}  // namespace

std::unique_ptr<OpenDevice> LibevdevSource::Open(const std::string& node, int& error) {
    // O_NONBLOCK makes a read without waiting events return at once, which Next needs to report
    // Empty.
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved before any other call can change errno.
        error = errno;
        return nullptr;
    }
    libevdev* device = nullptr;
    const int rc = libevdev_new_from_fd(fd, &device);
    if (rc < 0) {
        error = -rc;
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<LibevdevDevice>(fd, device);
}

}  // namespace vjm::evdev
