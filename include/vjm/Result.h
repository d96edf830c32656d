// HRESULT result codes that clients of the library see.
//
// Results are 32-bit values; negative means failure. Nothing throws across the
// API: every operation returns one of these. The codes of the type library
// (JOYSTICK_E_*, KEYPAD_E_*, JOGDIAL_E_*) are in vjm/Enums.h; they only ever
// arrive as the error code of an Error event. Plain constants, safe from any thread.
#pragma once

#include <cstdint>

namespace vjm {

using HRESULT = std::int32_t;

constexpr HRESULT MakeResult(std::uint32_t bits) {
    return static_cast<HRESULT>(bits);
}

constexpr bool Succeeded(HRESULT hr) {
    return hr >= 0;
}
constexpr bool Failed(HRESULT hr) {
    return hr < 0;
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeResult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeResult(0x80004002u);
constexpr HRESULT E_POINTER = MakeResult(0x80004003u);
constexpr HRESULT E_ABORT = MakeResult(0x80004004u);
constexpr HRESULT E_FAIL = MakeResult(0x80004005u);
constexpr HRESULT E_PENDING = MakeResult(0x8000000Au);
constexpr HRESULT E_ACCESSDENIED = MakeResult(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeResult(0x80070057u);

// Object creation.
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeResult(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeResult(0x80040111u);
constexpr HRESULT CO_E_CLASSSTRING = MakeResult(0x800401F3u);  // name or class id text not known

// Event connections.
constexpr HRESULT CONNECT_E_NOCONNECTION = MakeResult(0x80040200u);
constexpr HRESULT CONNECT_E_ADVISELIMIT = MakeResult(0x80040201u);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeResult(0x80040202u);

// Late binding (IDispatch) and Variant conversion.
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeResult(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeResult(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeResult(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeResult(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = MakeResult(0x80020006u);
constexpr HRESULT DISP_E_NONAMEDARGS = MakeResult(0x80020007u);
constexpr HRESULT DISP_E_BADVARTYPE = MakeResult(0x80020008u);
constexpr HRESULT DISP_E_EXCEPTION = MakeResult(0x80020009u);
constexpr HRESULT DISP_E_OVERFLOW = MakeResult(0x8002000Au);
constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeResult(0x8002000Eu);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeResult(0x8002000Fu);

}  // namespace vjm
