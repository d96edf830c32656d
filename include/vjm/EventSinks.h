// Typed event sinks: derive, override the events you want, connect with Advise.
//
//   class MySink : public JoystickEventSink {
//       HRESULT ButtonDown(std::int32_t id, std::int32_t button) override { ...; return S_OK; }
//   };
//   ComPtr<MySink> sink(new MySink);
//   std::uint32_t cookie = 0;
//   Advise(joystick.Get(), _IVellJoystickEvents::kIid, sink.Get(), &cookie);
//
// A sink counts its references and deletes itself at the last Release; create it
// with new and hold it in a ComPtr. Events are delivered through IDispatch::Invoke
// and decoded into the typed members, on a thread of the library (never the
// client's thread); one object fires its events one at a time. Events not
// overridden answer S_OK.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "vjm/Dispatch.h"

namespace vjm {

template <class Events>
class EventSink : public DispatchImpl<Events> {
  public:
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (iid == IUnknown::kIid || iid == IDispatch::kIid || iid == Events::kIid) {
            *object = static_cast<Events*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++myReferences; }
    std::uint32_t Release() override {
        const std::uint32_t left = --myReferences;
        if (left == 0)
            delete this;
        return left;
    }

  protected:
    EventSink() = default;
    virtual ~EventSink() = default;

  private:
    std::atomic<std::uint32_t> myReferences{0};
};

class JoystickEventSink : public EventSink<_IVellJoystickEvents> {
  public:
    HRESULT ButtonDown(std::int32_t, std::int32_t) override { return S_OK; }
    HRESULT ButtonUp(std::int32_t, std::int32_t) override { return S_OK; }
    HRESULT JoystickMove(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return S_OK;
    }
    HRESULT StatusChange(std::int32_t, std::int32_t, std::int32_t) override { return S_OK; }
    HRESULT Error(std::int32_t, std::int32_t, std::string_view) override { return S_OK; }
};

class JogDialEventSink : public EventSink<_IVellJogDialEvents> {
  public:
    HRESULT ButtonDown(std::int32_t, std::int32_t) override { return S_OK; }
    HRESULT ButtonUp(std::int32_t, std::int32_t) override { return S_OK; }
    HRESULT ShuttleMove(std::int32_t, std::int32_t) override { return S_OK; }
    HRESULT JogMove(std::int32_t, std::int32_t) override { return S_OK; }
    HRESULT Error(std::int32_t, std::int32_t, std::string_view) override { return S_OK; }
};

class KeyPadEventSink : public EventSink<_IVellKeyPadEvents> {
  public:
    HRESULT ButtonDown(std::int32_t, std::int32_t) override { return S_OK; }
    HRESULT ButtonUp(std::int32_t, std::int32_t) override { return S_OK; }
    HRESULT Error(std::int32_t, std::int32_t, std::string_view) override { return S_OK; }
};

}  // namespace vjm
