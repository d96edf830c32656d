// Late binding over the type library: GetIDsOfNames and Invoke for any
// implementation of one of the library's interfaces.
//
// The library's own objects answer IDispatch through these. A client that
// implements one of the interfaces itself (a test double, a sink) derives from
// DispatchImpl<Interface> and gets IDispatch for free:
//
//   class FakeJoystick : public DispatchImpl<IVellJoystick> { ...typed members... };
//
// Invoke checks the member and its kind, the number of arguments, and converts each
// argument to its parameter's type with ChangeType before it calls the typed member.
// Safe from any thread the typed members are safe on.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "vjm/Unknown.h"
#include "vjm/VellJogDial.h"
#include "vjm/VellJoystick.h"
#include "vjm/VellKeyPad.h"

namespace vjm {

// GetIDsOfNames for the interface `iid` (DISP_E_UNKNOWNINTERFACE if it is not one of
// the library's nine).
HRESULT GetIDsOfNamesOf(const IID& iid, const std::string_view* names, std::uint32_t count,
                        DISPID* ids);

// Invoke on a typed implementation, one overload per interface.
#define VJM_DECLARE_INVOKE_MEMBER(Interface)                                    \
    HRESULT InvokeMember(Interface* target, DISPID dispId, std::uint16_t flags, \
                         std::span<Variant> args, Variant* result, std::uint32_t* argError);
VJM_DECLARE_INVOKE_MEMBER(IVellJoystickHandler)
VJM_DECLARE_INVOKE_MEMBER(IVellJoystick)
VJM_DECLARE_INVOKE_MEMBER(_IVellJoystickEvents)
VJM_DECLARE_INVOKE_MEMBER(IVellJogDialHandler)
VJM_DECLARE_INVOKE_MEMBER(IVellJogDial)
VJM_DECLARE_INVOKE_MEMBER(_IVellJogDialEvents)
VJM_DECLARE_INVOKE_MEMBER(IVellKeyPadHandler)
VJM_DECLARE_INVOKE_MEMBER(IVellKeyPad)
VJM_DECLARE_INVOKE_MEMBER(_IVellKeyPadEvents)
#undef VJM_DECLARE_INVOKE_MEMBER

template <class Interface>
class DispatchImpl : public Interface {
  public:
    HRESULT GetIDsOfNames(const std::string_view* names, std::uint32_t count,
                          DISPID* ids) override {
        return GetIDsOfNamesOf(Interface::kIid, names, count, ids);
    }
    HRESULT Invoke(DISPID dispId, std::uint16_t flags, std::span<Variant> args, Variant* result,
                   std::uint32_t* argError) override {
        return InvokeMember(static_cast<Interface*>(this), dispId, flags, args, result, argError);
    }

  protected:
    ~DispatchImpl() = default;
};

// Convenience for late-bound callers: looks the name up, then invokes.
HRESULT InvokeByName(IDispatch* target, std::string_view name, std::uint16_t flags,
                     std::span<Variant> args, Variant* result, std::uint32_t* argError = nullptr);

}  // namespace vjm
