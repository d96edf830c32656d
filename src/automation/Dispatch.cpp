// Late binding of the nine interfaces, driven by the type library's tables.
#include "vjm/Dispatch.h"

#include <vector>

#include "automation/Binding.h"
#include "automation/Text.h"
#include "automation/TypeLibraryTables.h"

namespace vjm {

namespace {

using automation::Bind;
using automation::Binding;
using automation::Matches;
namespace tables = typelib::tables;

// Order matters in all these tables: Invoke finds a member's position in the type library table
// and calls the binding at the same position. A new member must go into both tables at the same
// place.
constexpr Binding kJoystickHandlerBindings[] = {
    Bind<&IVellJoystickHandler::EnumerateJoysticks>(),
    Bind<&IVellJoystickHandler::GetJoystick>(),
    Bind<&IVellJoystickHandler::GetJoystickById>(),
    Bind<&IVellJoystickHandler::GetJoystickByName>(),
    Bind<&IVellJoystickHandler::GetJoystickByGuid>(),
    Bind<&IVellJoystickHandler::GetJoystickByProductGuid>(),
};
// Stops the build unless Matches accepts the pair of tables; each table below has the same check.
static_assert(Matches(tables::kJoystickHandlerMembers, kJoystickHandlerBindings));

// The getter and the setter of a property are separate entries, told apart in Invoke by the
// caller's flags.
constexpr Binding kJoystickBindings[] = {
    Bind<&IVellJoystick::get_Id>(),
    Bind<&IVellJoystick::put_Id>(),
    Bind<&IVellJoystick::get_Status>(),
    Bind<&IVellJoystick::get_NbrAxes>(),
    Bind<&IVellJoystick::get_NbrButtons>(),
    Bind<&IVellJoystick::get_Name>(),
    Bind<&IVellJoystick::get_NetworkTimeout>(),
    Bind<&IVellJoystick::put_NetworkTimeout>(),
    Bind<&IVellJoystick::get_PollInterval>(),
    Bind<&IVellJoystick::put_PollInterval>(),
    Bind<&IVellJoystick::get_PTZControlURL>(),
    Bind<&IVellJoystick::put_PTZControlURL>(),
    Bind<&IVellJoystick::get_Username>(),
    Bind<&IVellJoystick::put_Username>(),
    Bind<&IVellJoystick::get_Password>(),
    Bind<&IVellJoystick::put_Password>(),
    Bind<&IVellJoystick::get_Guid>(),
    Bind<&IVellJoystick::get_ProductGuid>(),
    Bind<&IVellJoystick::Activate>(),
    Bind<&IVellJoystick::DeActivate>(),
    Bind<&IVellJoystick::GetConfiguration>(),
    Bind<&IVellJoystick::SetConfiguration>(),
    Bind<&IVellJoystick::MapAxis>(),
    Bind<&IVellJoystick::SetParent>(),
    Bind<&IVellJoystick::Close>(),
    Bind<&IVellJoystick::RunControlPanel>(),
    Bind<&IVellJoystick::SetProxy>(),
};
static_assert(Matches(tables::kJoystickMembers, kJoystickBindings));

// Event interfaces are bound as well, so an event that arrives as a dispatch id and variants can
// reach a typed sink member.
constexpr Binding kJoystickEventBindings[] = {
    Bind<&_IVellJoystickEvents::ButtonDown>(),   Bind<&_IVellJoystickEvents::ButtonUp>(),
    Bind<&_IVellJoystickEvents::JoystickMove>(), Bind<&_IVellJoystickEvents::StatusChange>(),
    Bind<&_IVellJoystickEvents::Error>(),
};
static_assert(Matches(tables::kJoystickEventMembers, kJoystickEventBindings));

constexpr Binding kJogDialHandlerBindings[] = {
    Bind<&IVellJogDialHandler::EnumerateJogDials>(),
    Bind<&IVellJogDialHandler::GetJogDial>(),
    Bind<&IVellJogDialHandler::GetJogDialById>(),
    Bind<&IVellJogDialHandler::GetJogDialByName>(),
};
static_assert(Matches(tables::kJogDialHandlerMembers, kJogDialHandlerBindings));

constexpr Binding kJogDialBindings[] = {
    Bind<&IVellJogDial::Activate>(), Bind<&IVellJogDial::DeActivate>(),
    Bind<&IVellJogDial::Close>(),    Bind<&IVellJogDial::get_Id>(),
    Bind<&IVellJogDial::put_Id>(),   Bind<&IVellJogDial::get_Name>(),
};
static_assert(Matches(tables::kJogDialMembers, kJogDialBindings));

constexpr Binding kJogDialEventBindings[] = {
    Bind<&_IVellJogDialEvents::ButtonDown>(),  Bind<&_IVellJogDialEvents::ButtonUp>(),
    Bind<&_IVellJogDialEvents::ShuttleMove>(), Bind<&_IVellJogDialEvents::JogMove>(),
    Bind<&_IVellJogDialEvents::Error>(),
};
static_assert(Matches(tables::kJogDialEventMembers, kJogDialEventBindings));

constexpr Binding kKeyPadHandlerBindings[] = {
    Bind<&IVellKeyPadHandler::EnumerateKeyPads>(),
    Bind<&IVellKeyPadHandler::GetKeyPad>(),
    Bind<&IVellKeyPadHandler::GetKeyPadById>(),
    Bind<&IVellKeyPadHandler::GetKeyPadByName>(),
};
static_assert(Matches(tables::kKeyPadHandlerMembers, kKeyPadHandlerBindings));

constexpr Binding kKeyPadBindings[] = {
    Bind<&IVellKeyPad::Activate>(),
    Bind<&IVellKeyPad::DeActivate>(),
    Bind<&IVellKeyPad::Close>(),
    Bind<&IVellKeyPad::SetBackLight>(),
    Bind<&IVellKeyPad::get_Id>(),
    Bind<&IVellKeyPad::put_Id>(),
    Bind<&IVellKeyPad::get_Name>(),
    Bind<&IVellKeyPad::SetAllKeysBackLight>(),
    Bind<&IVellKeyPad::SetAllKeysBackLightBrightness>(),
    Bind<&IVellKeyPad::SetDisplayState>(),
    Bind<&IVellKeyPad::SetDisplayContrast>(),
    Bind<&IVellKeyPad::ClearDisplay>(),
    Bind<&IVellKeyPad::SetDisplayTextRow>(),
    Bind<&IVellKeyPad::SetDisplayText>(),
    Bind<&IVellKeyPad::get_NbrDisplayRows>(),
    Bind<&IVellKeyPad::get_NbrDisplayChars>(),
};
static_assert(Matches(tables::kKeyPadMembers, kKeyPadBindings));

constexpr Binding kKeyPadEventBindings[] = {
    Bind<&_IVellKeyPadEvents::ButtonDown>(),
    Bind<&_IVellKeyPadEvents::ButtonUp>(),
    Bind<&_IVellKeyPadEvents::Error>(),
};
static_assert(Matches(tables::kKeyPadEventMembers, kKeyPadEventBindings));

// Translates a member's kind into the flag a caller must pass to reach it. The final 0 shares no
// bit with any flags, so a kind outside the switch would never be found.
std::uint16_t FlagOf(typelib::MemberKind kind) {
    switch (kind) {
        case typelib::MemberKind::kMethod:
            return DISPATCH_METHOD;
        case typelib::MemberKind::kPropertyGet:
            return DISPATCH_PROPERTYGET;
        case typelib::MemberKind::kPropertyPut:
            return DISPATCH_PROPERTYPUT;
    }
    return 0;
}

// Finds the member by id and flags, checks the argument count, converts the in-arguments, calls
// through the binding and copies the out-arguments back. Arguments are in parameter order, args[0]
// being the first, not reversed as in the DISPPARAMS of Windows.
HRESULT Invoke(const typelib::Interface& itf, std::span<const Binding> bindings, void* target,
               DISPID dispId, std::uint16_t flags, std::span<Variant> args, Variant* result,
               std::uint32_t* argError) {
    if (!target)
        return E_POINTER;
    // Cleared before any check, so that the early failures below leave no old value in the result.
    if (result)
        result->Clear();
    std::size_t index = itf.members.size();
    for (std::size_t m = 0; m < itf.members.size(); ++m) {
        const typelib::Member& member = itf.members[m];
        // The id alone is not enough, since a property's getter and setter share it. Flags may
        // combine several bits; the first member in table order that fits any of them is taken.
        if (member.dispId == dispId && (FlagOf(member.kind) & flags) != 0) {
            index = m;
            break;
        }
    }
    if (index == itf.members.size())
        return DISP_E_MEMBERNOTFOUND;
    const typelib::Member& member = itf.members[index];

    // Only the last parameter can be the return value. It is not one of the caller's arguments but
    // is delivered through `result`.
    const bool retval =
        !member.params.empty() && member.params.back().kind == typelib::ParamKind::kOutRetval;
    // A getter whose single parameter is the retval expects 1 - 1 = 0 arguments. The count must
    // match exactly, with out-parameters included.
    const std::size_t expected = member.params.size() - (retval ? 1 : 0);
    if (args.size() != expected)
        return DISP_E_BADPARAMCOUNT;

    // One slot per parameter, the retval's included; in-arguments converted first.
    std::vector<Variant> work(member.params.size());
    for (std::size_t p = 0; p < expected; ++p) {
        // Out-parameters need no conversion: their slots stay empty here and whatever the caller
        // put in them is ignored.
        if (member.params[p].kind != typelib::ParamKind::kIn)
            continue;
        // No parameter is optional, so an argument marked as missing is refused. `argError` gets
        // its position counted from zero, 1 for the second argument.
        if (args[p].IsMissing()) {
            if (argError)
                *argError = static_cast<std::uint32_t>(p);
            return DISP_E_PARAMNOTOPTIONAL;
        }
        // The converted value goes into the work slot, so the member gets the declared type and
        // the caller's own argument is not overwritten.
        const HRESULT hr = ChangeType(work[p], args[p], member.params[p].type);
        if (Failed(hr)) {
            if (argError)
                *argError = static_cast<std::uint32_t>(p);
            return hr;
        }
    }
    // `index` comes from the type library table and is valid here because both tables have the
    // same order.
    const HRESULT hr = bindings[index].invoke(target, work, result, retval);
    // Out-arguments are written back only on success, S_FALSE included; after a failure the
    // caller's values are as they were. In-arguments are never written back.
    if (Succeeded(hr)) {
        for (std::size_t p = 0; p < expected; ++p)
            if (member.params[p].kind == typelib::ParamKind::kOut)
                args[p] = std::move(work[p]);
    }
    return hr;
}

// The enumerator is used directly as a position, so the order of InterfaceIndex and of kInterfaces
// must agree.
const typelib::Interface& Of(tables::InterfaceIndex index) {
    return tables::kInterfaces[index];
}

}  // namespace

// The first name is the member and the others are names of its parameters. The member gets its
// dispatch id, and each parameter gets its position counted from zero, so the third parameter is
// 2.
HRESULT GetIDsOfNamesOf(const IID& iid, const std::string_view* names, std::uint32_t count,
                        DISPID* ids) {
    if (count == 0)
        return S_OK;
    if (!names || !ids)
        return E_POINTER;
    const typelib::Interface* itf = typelib::FindInterface(iid);
    if (!itf)
        return DISP_E_UNKNOWNINTERFACE;
    // Presets every id, so that a failed member lookup leaves no stale values. The check at the
    // end of the parameter loop also relies on it to see which names were not found;
    // DISPID_UNKNOWN is -1 and cannot be mistaken for a position.
    for (std::uint32_t i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    const typelib::Member* member = typelib::FindMember(*itf, names[0]);
    if (!member)
        return DISP_E_UNKNOWNNAME;
    ids[0] = member->dispId;
    HRESULT hr = S_OK;
    for (std::uint32_t i = 1; i < count; ++i) {
        // Parameter names are looked up among all accessors of a property.
        for (const typelib::Member& candidate : itf->members) {
            // Accessors of one property are recognised by their common dispatch id, so a name that
            // only the setter's parameter has is found even if the getter was matched first.
            if (candidate.dispId != member->dispId)
                continue;
            for (std::size_t p = 0; p < candidate.params.size(); ++p)
                if (automation::EqualsIgnoringCase(candidate.params[p].name, names[i]))
                    ids[i] = static_cast<DISPID>(p);
        }
        // An unknown parameter name does not end the loop: the remaining names are still resolved,
        // and the ids found stay valid although the call as a whole fails.
        if (ids[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

// Defines one InvokeMember overload per interface. The static type of `target` selects the
// overload, and with it the two tables that Invoke works on.
#define VJM_DEFINE_INVOKE_MEMBER(Interface, index, bindings)                                       \
    HRESULT InvokeMember(Interface* target, DISPID dispId, std::uint16_t flags,                    \
                         std::span<Variant> args, Variant* result, std::uint32_t* argError) {      \
        return Invoke(Of(tables::index), bindings, target, dispId, flags, args, result, argError); \
    }
// Each line must name the index and the bindings of the interface it starts with. The target is
// passed on as a void pointer and the asserts above compare only tables, so the compiler does not
// notice a wrong pairing here.
VJM_DEFINE_INVOKE_MEMBER(IVellJoystickHandler, kJoystickHandlerIndex, kJoystickHandlerBindings)
VJM_DEFINE_INVOKE_MEMBER(IVellJoystick, kJoystickIndex, kJoystickBindings)
VJM_DEFINE_INVOKE_MEMBER(_IVellJoystickEvents, kJoystickEventsIndex, kJoystickEventBindings)
VJM_DEFINE_INVOKE_MEMBER(IVellJogDialHandler, kJogDialHandlerIndex, kJogDialHandlerBindings)
VJM_DEFINE_INVOKE_MEMBER(IVellJogDial, kJogDialIndex, kJogDialBindings)
VJM_DEFINE_INVOKE_MEMBER(_IVellJogDialEvents, kJogDialEventsIndex, kJogDialEventBindings)
VJM_DEFINE_INVOKE_MEMBER(IVellKeyPadHandler, kKeyPadHandlerIndex, kKeyPadHandlerBindings)
VJM_DEFINE_INVOKE_MEMBER(IVellKeyPad, kKeyPadIndex, kKeyPadBindings)
VJM_DEFINE_INVOKE_MEMBER(_IVellKeyPadEvents, kKeyPadEventsIndex, kKeyPadEventBindings)
#undef VJM_DEFINE_INVOKE_MEMBER

HRESULT InvokeByName(IDispatch* target, std::string_view name, std::uint16_t flags,
                     std::span<Variant> args, Variant* result, std::uint32_t* argError) {
    if (!target)
        return E_POINTER;
    // Resolves the name first and then invokes by id. For a property the name gives the same id
    // for reading and writing, so `flags` decides which accessor runs. If the name is unknown,
    // `result` and `argError` are left untouched.
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = target->GetIDsOfNames(&name, 1, &id);
    if (Failed(hr))
        return hr;
    return target->Invoke(id, flags, args, result, argError);
}

}  // namespace vjm
