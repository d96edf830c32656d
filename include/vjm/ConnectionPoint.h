// Event connections: an object that fires events offers a connection point for its
// event interface; a client connects a sink to it and receives the events.
//
//   ComPtr<MyJoystickSink> sink(new MyJoystickSink);     // derives JoystickEventSink
//   std::uint32_t cookie = 0;
//   Advise(joystick.Get(), _IVellJoystickEvents::kIid, sink.Get(), &cookie);
//   ...
//   Unadvise(joystick.Get(), _IVellJoystickEvents::kIid, cookie);
//
// Sinks receive every event in the order in which they were connected, as
// IDispatch::Invoke calls with the event's DISPID and its arguments in the order of
// the event interface. Events arrive on a thread of the library, never on the
// client's thread; a sink must accept calls there. A sink may connect or disconnect
// sinks (itself included) while it handles an event. The connection holds one
// reference to the sink until it is disconnected or the object is destroyed.
#pragma once

#include <cstdint>

#include "vjm/Unknown.h"

namespace vjm {

class IConnectionPoint : public IUnknown {
  public:
    static constexpr IID kIid = MakeUuid("B196B286-BAB4-101A-B69C-00AA00341D07");

    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    // Connects a sink that answers the event interface or IDispatch: S_OK and a
    // non-zero cookie; CONNECT_E_CANNOTCONNECT if the sink answers neither;
    // E_POINTER for a null sink or cookie.
    virtual HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) = 0;
    // Disconnects; CONNECT_E_NOCONNECTION for a cookie that is not connected.
    virtual HRESULT Unadvise(std::uint32_t cookie) = 0;

  protected:
    ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
  public:
    static constexpr IID kIid = MakeUuid("B196B284-BAB4-101A-B69C-00AA00341D07");

    // S_OK and the connection point of that event interface, or
    // CONNECT_E_NOCONNECTION and null.
    virtual HRESULT FindConnectionPoint(const IID& events, IConnectionPoint** point) = 0;

  protected:
    ~IConnectionPointContainer() = default;
};

// Finds the connection point of `events` on `source` and connects `sink`.
HRESULT Advise(IUnknown* source, const IID& events, IUnknown* sink, std::uint32_t* cookie);
HRESULT Unadvise(IUnknown* source, const IID& events, std::uint32_t cookie);

}  // namespace vjm
