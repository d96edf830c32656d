/*
 * Replays scripted reads through the same interface as real devices. Plug creates a device record
 * for a node, Queue adds reads to it, and Open hands out a Reader that shares the record. One
 * mutex, shared by the source and its readers, guards the queues and the presence flags. Readers
 * opened on the same node draw from one queue, so each read reaches just one of them.
 */
#include "devicelibs/evdev/ScriptedSource.h"

#include <cerrno>
#include <utility>

namespace vjm::evdev {

ScriptedRead ScriptedRead::Event(std::uint16_t type, std::uint16_t code, std::int32_t value) {
    return ScriptedRead{ReadStatus::Event, InputEvent{type, code, value}, 0};
}

ScriptedRead ScriptedRead::Report() {
    return Event(EV_SYN, SYN_REPORT, 0);
}

// Only opens the sync; the script must queue the Sync reads of the delta after it.
ScriptedRead ScriptedRead::Dropped() {
    return ScriptedRead{ReadStatus::Dropped, InputEvent{EV_SYN, SYN_DROPPED, 0}, 0};
}

ScriptedRead ScriptedRead::Sync(std::uint16_t type, std::uint16_t code, std::int32_t value) {
    return ScriptedRead{ReadStatus::SyncEvent, InputEvent{type, code, value}, 0};
}

ScriptedRead ScriptedRead::Failure(int error) {
    return ScriptedRead{ReadStatus::Error, InputEvent{}, error};
}

// Keeps the device record alive by shared ownership, so it can still report ENODEV after the node
// was unplugged or given another device.
class ScriptedSource::Reader final : public OpenDevice {
  public:
    // Runs while Open holds the mutex, so it must not lock it. The capabilities are copied, which
    // lets Capabilities work without a lock.
    Reader(std::shared_ptr<std::mutex> lock, std::shared_ptr<Plugged> device)
        : myLock(std::move(lock)), myDevice(std::move(device)), myCaps(myDevice->caps) {}

    const DeviceCapabilities& Capabilities() const override { return myCaps; }

    ReadStatus Next(ReadMode mode, InputEvent& event, int& error) override {
        std::lock_guard<std::mutex> hold(*myLock);
        // Tested before the queue: reads still waiting at the time of unplugging are never
        // delivered.
        if (!myDevice->present) {
            error = ENODEV;
            return ReadStatus::Error;
        }
        auto& reads = myDevice->reads;
        if (mode == ReadMode::Normal) {
            // A reader that does not sync loses the delta.
            while (!reads.empty() && reads.front().status == ReadStatus::SyncEvent)
                reads.pop_front();
        } else if (reads.empty() || reads.front().status != ReadStatus::SyncEvent) {
            // In sync mode any other read ends the delta but stays queued for the next normal
            // read.
            return ReadStatus::Empty;
        }
        if (reads.empty())
            return ReadStatus::Empty;
        // Copied, because pop_front destroys the element.
        const ScriptedRead read = reads.front();
        reads.pop_front();
        event = read.event;
        error = read.error;
        return read.status;
    }

  private:
    const std::shared_ptr<std::mutex> myLock;
    const std::shared_ptr<Plugged> myDevice;
    const DeviceCapabilities myCaps;
};

void ScriptedSource::Plug(const std::string& node, const DeviceCapabilities& caps) {
    std::lock_guard<std::mutex> hold(*myLock);
    Node& entry = myNodes[node];
    // Readers of the former device hold the old record and learn of the change through this flag.
    if (entry.device)
        entry.device->present = false;
    // A fresh record starts with an empty queue, so leftover reads cannot reach the new device. A
    // refusal set by RefuseOpen stays in force.
    entry.device = std::make_shared<Plugged>();
    entry.device->caps = caps;
}

void ScriptedSource::Unplug(const std::string& node) {
    std::lock_guard<std::mutex> hold(*myLock);
    const auto found = myNodes.find(node);
    if (found == myNodes.end() || !found->second.device)
        return;
    found->second.device->present = false;
    found->second.device.reset();
}

void ScriptedSource::RefuseOpen(const std::string& node, int error) {
    std::lock_guard<std::mutex> hold(*myLock);
    // Creates the entry if needed, so a node can be refused before anything is plugged in. Open
    // readers are not affected.
    myNodes[node].openError = error;
}

void ScriptedSource::Queue(const std::string& node, const std::vector<ScriptedRead>& reads) {
    std::lock_guard<std::mutex> hold(*myLock);
    const auto found = myNodes.find(node);
    // Without a device the reads are discarded, not saved for a later Plug.
    if (found == myNodes.end() || !found->second.device)
        return;
    found->second.device->reads.insert(found->second.device->reads.end(), reads.begin(),
                                       reads.end());
}

std::unique_ptr<OpenDevice> ScriptedSource::Open(const std::string& node, int& error) {
    std::lock_guard<std::mutex> hold(*myLock);
    const auto found = myNodes.find(node);
    // The refusal goes first: its errno is reported whether or not a device is present.
    if (found != myNodes.end() && found->second.openError != 0) {
        error = found->second.openError;
        return nullptr;
    }
    if (found == myNodes.end() || !found->second.device) {
        error = ENOENT;
        return nullptr;
    }
    return std::make_unique<Reader>(myLock, found->second.device);
}

}  // namespace vjm::evdev
