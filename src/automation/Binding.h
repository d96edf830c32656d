// Typed bindings for late binding: one per member of an interface, turning the
// member's Variant arguments into a call of the typed C++ member and its out
// values back into Variants.
//
// Bind<&IVellJoystick::get_Id>() deduces the member's parameter types; Matches()
// checks at compile time that they agree with the type library's row, so the
// tables and the C++ interfaces cannot drift apart. Stateless; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "vjm/TypeLibrary.h"
#include "vjm/Unknown.h"

namespace vjm::automation {

// How one C++ parameter type travels as a Variant.
template <class T>
struct ArgTraits;

template <class Value, VarType kType>
struct InArg {
    static constexpr VarType type = kType;
    static constexpr bool out = false;
    using Storage = Value;
};

template <>
struct ArgTraits<std::int32_t> : InArg<std::int32_t, VT_I4> {
    static std::int32_t Read(const Variant& v) { return v.Int32(); }
    static std::int32_t Pass(std::int32_t value) { return value; }
};
template <>
struct ArgTraits<std::int64_t> : InArg<std::int64_t, VT_I8> {
    static std::int64_t Read(const Variant& v) { return v.Int64(); }
    static std::int64_t Pass(std::int64_t value) { return value; }
};
template <>
struct ArgTraits<float> : InArg<float, VT_R4> {
    static float Read(const Variant& v) { return v.Float(); }
    static float Pass(float value) { return value; }
};
template <>
struct ArgTraits<VARIANT_BOOL> : InArg<VARIANT_BOOL, VT_BOOL> {
    static VARIANT_BOOL Read(const Variant& v) { return v.Bool(); }
    static VARIANT_BOOL Pass(VARIANT_BOOL value) { return value; }
};
template <>
struct ArgTraits<std::string_view> : InArg<std::string_view, VT_BSTR> {
    // A view of the converted argument, which lives until the call returns.
    static std::string_view Read(const Variant& v) { return v.Text(); }
    static std::string_view Pass(std::string_view value) { return value; }
};

template <class Value, VarType kType>
struct OutArg {
    static constexpr VarType type = kType;
    static constexpr bool out = true;
    using Storage = Value;
    static Value Read(const Variant&) { return Value{}; }
    static Value* Pass(Value& storage) { return &storage; }
};

template <>
struct ArgTraits<std::int32_t*> : OutArg<std::int32_t, VT_I4> {
    static Variant Wrap(std::int32_t& value) { return Variant(value); }
};
template <>
struct ArgTraits<float*> : OutArg<float, VT_R4> {
    static Variant Wrap(float& value) { return Variant(value); }
};
template <>
struct ArgTraits<VARIANT_BOOL*> : OutArg<VARIANT_BOOL, VT_BOOL> {
    static Variant Wrap(VARIANT_BOOL& value) { return Variant::FromVariantBool(value); }
};
template <>
struct ArgTraits<std::string*> : OutArg<std::string, VT_BSTR> {
    static Variant Wrap(std::string& value) { return Variant(std::move(value)); }
};
// An object handed out with one reference: the Variant takes its own and the
// callee's is given back.
template <class I>
requires std::is_base_of_v<IDispatch, I>
struct ArgTraits<I**> : OutArg<I*, VT_DISPATCH> {
    static I* Read(const Variant&) { return nullptr; }
    static Variant Wrap(I*& object) {
        Variant value(static_cast<IDispatch*>(object));
        Release(object);
        return value;
    }
    static void Release(I*& object) {
        if (object)
            object->Release();
        object = nullptr;
    }
};

template <class T>
void ReleaseIfObject(T&) {}
template <class I>
requires std::is_base_of_v<IDispatch, I>
void ReleaseIfObject(I*& object) {
    ArgTraits<I**>::Release(object);
}

struct ParamShape {
    VarType type;
    bool out;
};

// Calls the typed member: `args` holds one converted Variant per parameter; out
// values are written back into `args`, the retval (when `retval` is set, always
// the last parameter) into `result`.
using Invoker = HRESULT (*)(void* target, std::span<Variant> args, Variant* result, bool retval);

struct Binding {
    Invoker invoke;
    std::span<const ParamShape> shape;
};

template <auto Method>
struct Thunk;

template <class I, class... A, HRESULT (I::*Method)(A...)>
struct Thunk<Method> {
    static constexpr std::array<ParamShape, sizeof...(A)> kShape{
        ParamShape{ArgTraits<A>::type, ArgTraits<A>::out}...};

    static HRESULT Invoke(void* target, std::span<Variant> args, Variant* result, bool retval) {
        return InvokeWith(static_cast<I*>(target), args, result, retval,
                          std::index_sequence_for<A...>{});
    }

    template <std::size_t... k>
    static HRESULT InvokeWith(I* target, [[maybe_unused]] std::span<Variant> args,
                              [[maybe_unused]] Variant* result, [[maybe_unused]] bool retval,
                              std::index_sequence<k...>) {
        static const Variant kNone;
        std::tuple<typename ArgTraits<A>::Storage...> storage{
            ArgTraits<A>::Read(k < args.size() ? args[k] : kNone)...};
        const HRESULT hr = (target->*Method)(ArgTraits<A>::Pass(std::get<k>(storage))...);
        (WriteBack<k, A>(std::get<k>(storage), Succeeded(hr), args, result, retval), ...);
        return hr;
    }

    template <std::size_t k, class Arg, class Storage>
    static void WriteBack([[maybe_unused]] Storage& value, [[maybe_unused]] bool succeeded,
                          [[maybe_unused]] std::span<Variant> args,
                          [[maybe_unused]] Variant* result, [[maybe_unused]] bool retval) {
        if constexpr (ArgTraits<Arg>::out) {
            if (!succeeded) {
                ReleaseIfObject(value);
                return;
            }
            Variant wrapped = ArgTraits<Arg>::Wrap(value);
            if (retval && k + 1 == sizeof...(A)) {
                if (result)
                    *result = std::move(wrapped);
            } else if (k < args.size()) {
                args[k] = std::move(wrapped);
            }
        }
    }
};

template <auto Method>
constexpr Binding Bind() {
    return {&Thunk<Method>::Invoke, Thunk<Method>::kShape};
}

// True if every binding has the parameter types of its type-library row.
constexpr bool Matches(std::span<const typelib::Member> members,
                       std::span<const Binding> bindings) {
    if (members.size() != bindings.size())
        return false;
    for (std::size_t m = 0; m < members.size(); ++m) {
        const auto& params = members[m].params;
        const auto& shape = bindings[m].shape;
        if (params.size() != shape.size())
            return false;
        for (std::size_t p = 0; p < params.size(); ++p) {
            if (params[p].type != shape[p].type)
                return false;
            if ((params[p].kind != typelib::ParamKind::kIn) != shape[p].out)
                return false;
            if (params[p].kind == typelib::ParamKind::kOutRetval && p + 1 != params.size())
                return false;
        }
    }
    return true;
}

}  // namespace vjm::automation
