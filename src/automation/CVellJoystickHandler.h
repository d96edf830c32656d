// CVellJoystickHandler: enumerates the joysticks and hands out a new CVellJoystick
// attached to the joystick asked for (IVellJoystickHandler). It is also a
// connection-point container without connection points.
//
// Owns one JoystickHandler, created and destroyed with it: its destruction gives up
// the list's holds, and joysticks still held by CVellJoystick objects outlive it.
// Creating one configures the debug log. Members run on the client's thread.
#pragma once

#include "joystick/JoystickHandler.h"
#include "vjm/ConnectionPoint.h"
#include "vjm/Dispatch.h"

namespace vjm::automation {

class CVellJoystickHandler : public DispatchImpl<IVellJoystickHandler>,
                             public IConnectionPointContainer {
  public:
    CVellJoystickHandler();

    HRESULT EnumerateJoysticks(std::int32_t* nbrJoysticks) override;
    HRESULT GetJoystick(std::int32_t index, IVellJoystick** joystick) override;
    HRESULT GetJoystickById(std::int32_t joystickId, IVellJoystick** joystick) override;
    HRESULT GetJoystickByName(std::string_view Name, IVellJoystick** joystick) override;
    HRESULT GetJoystickByGuid(std::string_view instanceGuid, IVellJoystick** joystick) override;
    HRESULT GetJoystickByProductGuid(std::string_view ProductGuid,
                                     IVellJoystick** joystick) override;

    HRESULT FindConnectionPoint(const IID& events, IConnectionPoint** point) override;

  protected:
    void* FindInterface(const IID& iid);

  private:
    // A new CVellJoystick attached to `device`; S_FALSE and null without a device.
    static HRESULT HandOut(Joystick* device, IVellJoystick** joystick);

    JoystickHandler myHandler;
};

}  // namespace vjm::automation
