// The object model's base interfaces: IUnknown (reference counting and interface
// queries) and IDispatch (late binding by member name and DISPID).
//
// Every object of the library is reference-counted: it lives until its last
// reference is released, and QueryInterface hands out a new reference to one of
// the interfaces it answers. ComPtr (vjm/ComPtr.h) does the counting for you.
// AddRef and Release may be called from any thread; which other members may be
// called from which thread is said by each class.
//
// Late binding: GetIDsOfNames turns a member name (any letter case) into its
// DISPID; Invoke calls the member with the arguments in the order of the member's
// parameter list (unlike the Windows convention, they are not reversed). Out
// parameters that are not the return value are written back into the argument's
// Variant; the return value (retval) goes to `result`.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "vjm/Result.h"
#include "vjm/Uuid.h"
#include "vjm/Variant.h"

namespace vjm {

using DISPID = std::int32_t;
constexpr DISPID DISPID_UNKNOWN = -1;

// Invoke flags: which kind of member is called. A member matches when its kind is
// among the flags (a caller may pass DISPATCH_METHOD | DISPATCH_PROPERTYGET).
enum DispatchFlags : std::uint16_t {
    DISPATCH_METHOD = 1,
    DISPATCH_PROPERTYGET = 2,
    DISPATCH_PROPERTYPUT = 4,
};

class IUnknown {
  public:
    static constexpr IID kIid = MakeUuid("00000000-0000-0000-C000-000000000046");

    // S_OK and a new reference in *object, or E_NOINTERFACE and null.
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

  protected:
    ~IUnknown() = default;  // objects are destroyed by their last Release
};

class IDispatch : public IUnknown {
  public:
    static constexpr IID kIid = MakeUuid("00020400-0000-0000-C000-000000000046");

    // names[0] is a member name, names[1..] that member's parameter names; ids[0]
    // receives the DISPID, ids[i] the position of parameter i. Names are matched in
    // any letter case. DISP_E_UNKNOWNNAME if one is unknown (its id is then
    // DISPID_UNKNOWN, the others are still filled in).
    virtual HRESULT GetIDsOfNames(const std::string_view* names, std::uint32_t count,
                                  DISPID* ids) = 0;

    // Calls member `dispId`. Failures before the call: DISP_E_MEMBERNOTFOUND (no
    // such member of that kind), DISP_E_BADPARAMCOUNT, DISP_E_PARAMNOTOPTIONAL (a
    // Missing() argument), DISP_E_TYPEMISMATCH / DISP_E_OVERFLOW (an argument that
    // does not convert; *argError, if given, receives its position). Otherwise the
    // member's own result.
    virtual HRESULT Invoke(DISPID dispId, std::uint16_t flags, std::span<Variant> args,
                           Variant* result, std::uint32_t* argError) = 0;

  protected:
    ~IDispatch() = default;
};

}  // namespace vjm
