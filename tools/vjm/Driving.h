// Steering a camera with one joystick: settings, sink, activation and the
// orderly stop. Used by `vjm drive` and by the demo.
//
// Runs on the client's thread; events go to the session from the library's threads.
#pragma once

#include <cstdint>

#include "DriveOptions.h"
#include "Session.h"
#include "vjm/VellJoystickModule.h"

namespace vjm::tool {

class Driving {
  public:
    // Applies the options to `joystick`, connects a sink that feeds `session`
    // (and `also`), activates it and then sets the axis configurations (a
    // configuration is taken by the polling only while the joystick is active).
    // ToolError if the joystick refuses a setting.
    Driving(ComPtr<IVellJoystick> joystick, const DriveOptions& options, Session& session,
            TableEventSink::Callback also = {});
    ~Driving();  // Stop() if not yet done
    Driving(const Driving&) = delete;
    Driving& operator=(const Driving&) = delete;

    std::int32_t Id() const { return myId; }

    // Deactivates (which sends the camera its stop), waits for the status change
    // that ends ACTIVE, disconnects the sink and closes the joystick.
    void Stop();

  private:
    ComPtr<IVellJoystick> myJoystick;
    Session& mySession;
    std::int32_t myId = 0;
    std::int32_t myNetworkTimeoutMs = 0;
    std::uint32_t myCookie = 0;
    bool myStopped = false;
};

}  // namespace vjm::tool
