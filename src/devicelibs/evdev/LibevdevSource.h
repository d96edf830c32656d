// The device source over libevdev: opens event nodes with O_RDONLY | O_NONBLOCK
// and reads them through libevdev_next_event.
//
// Stateless; any thread may call Open. Each OpenDevice it returns owns its
// file descriptor and libevdev handle and is used by one thread at a time.
#pragma once

#include "devicelibs/evdev/DeviceSource.h"

namespace vjm::evdev {

class LibevdevSource final : public DeviceSource {
  public:
    std::unique_ptr<OpenDevice> Open(const std::string& node, int& error) override;
};

}  // namespace vjm::evdev
