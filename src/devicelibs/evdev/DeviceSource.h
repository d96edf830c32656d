// The seam between the evdev backend and the kernel's event nodes.
//
// A DeviceSource opens an event node and hands back an OpenDevice: what the
// node reports about itself (name, ids, event codes, axis ranges, current
// values) and a non-blocking reader of its events, shaped after libevdev's
// normal and sync read modes. The real source is libevdev (LibevdevSource.h);
// tests use a scripted fake, so nothing here touches the kernel directly.
//
// Threads: a source may be used from any thread at once; one OpenDevice is used
// by one thread at a time (its owner serialises the calls).
#pragma once

#include <linux/input-event-codes.h>

#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace vjm::evdev {

struct InputEvent {
    std::uint16_t type = 0;
    std::uint16_t code = 0;
    std::int32_t value = 0;
};

// One absolute axis as the kernel describes it (struct input_absinfo).
struct AxisInfo {
    std::int32_t value = 0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t fuzz = 0;
    std::int32_t flat = 0;
    std::int32_t resolution = 0;
};

struct DeviceCapabilities {
    std::string name;
    std::string phys;  // physical path, e.g. "usb-0000:00:14.0-2/input0"; may be empty
    std::string uniq;  // serial or address; often empty
    std::uint16_t bustype = 0;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::uint16_t version = 0;
    std::bitset<EV_CNT> eventTypes;
    std::bitset<INPUT_PROP_CNT> properties;
    std::bitset<REL_CNT> relativeAxes;
    std::bitset<KEY_CNT> keys;
    std::bitset<KEY_CNT> keysDown;                   // key state when the node was opened
    std::map<std::uint16_t, AxisInfo> absoluteAxes;  // value: state when opened
};

enum class ReadMode { Normal, Sync };

enum class ReadStatus {
    Event,      // an event in normal mode
    Dropped,    // SYN_DROPPED seen: the caller should read in sync mode until Empty
    SyncEvent,  // an event of the state delta, in sync mode
    Empty,      // nothing more for now (in sync mode: the delta is complete)
    Error,      // the read failed; error holds the errno (ENODEV: the device is gone)
};

class OpenDevice {
  public:
    virtual ~OpenDevice() = default;
    virtual const DeviceCapabilities& Capabilities() const = 0;
    // Never blocks.
    virtual ReadStatus Next(ReadMode mode, InputEvent& event, int& error) = 0;
};

class DeviceSource {
  public:
    virtual ~DeviceSource() = default;
    // Opens the node read-only and non-blocking; on failure returns nullptr and
    // sets error to the errno.
    virtual std::unique_ptr<OpenDevice> Open(const std::string& node, int& error) = 0;
};

}  // namespace vjm::evdev
