// A device source that plays back recorded devices instead of kernel nodes.
//
// Each node holds the capabilities of the device plugged into it and a queue of
// reads to replay. Reads follow libevdev's rules: a Dropped read starts a sync,
// whose SyncEvent reads are delivered only to a reader in sync mode (a reader in
// normal mode loses them) and which ends with Empty. Unplugging a node makes
// its open readers report ENODEV and later opens fail with ENOENT. Used by the
// tests and the benchmark of the evdev backend.
//
//   auto source = std::make_shared<ScriptedSource>();
//   source->Plug("/dev/input/event3", caps);
//   source->Queue("/dev/input/event3", {ScriptedRead::Event(EV_ABS, ABS_X, 17),
//                                       ScriptedRead::Report()});
//
// Any thread may call any member.
#pragma once

#include "devicelibs/evdev/DeviceSource.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vjm::evdev {

struct ScriptedRead {
    ReadStatus status = ReadStatus::Empty;
    InputEvent event;
    int error = 0;

    static ScriptedRead Event(std::uint16_t type, std::uint16_t code, std::int32_t value);
    static ScriptedRead Report();  // SYN_REPORT
    static ScriptedRead Dropped();
    static ScriptedRead Sync(std::uint16_t type, std::uint16_t code, std::int32_t value);
    static ScriptedRead Failure(int error);
};

class ScriptedSource final : public DeviceSource {
  public:
    // Puts a device behind the node; a device already there is unplugged first.
    void Plug(const std::string& node, const DeviceCapabilities& caps);
    void Unplug(const std::string& node);
    // Opens of the node fail with this errno (0: they succeed again).
    void RefuseOpen(const std::string& node, int error);
    // Appends reads for the device now behind the node.
    void Queue(const std::string& node, const std::vector<ScriptedRead>& reads);

    std::unique_ptr<OpenDevice> Open(const std::string& node, int& error) override;

  private:
    struct Plugged {
        DeviceCapabilities caps;
        std::deque<ScriptedRead> reads;  // guarded by *ScriptedSource::myLock
        bool present = true;             // guarded by *ScriptedSource::myLock
    };
    struct Node {
        std::shared_ptr<Plugged> device;
        int openError = 0;
    };
    class Reader;

    // Shared with the readers, which may outlive the source.
    const std::shared_ptr<std::mutex> myLock = std::make_shared<std::mutex>();
    std::map<std::string, Node> myNodes;  // guarded by *myLock
};

}  // namespace vjm::evdev
