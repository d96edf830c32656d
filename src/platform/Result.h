// HRESULT result codes shared by every layer of the library.
//
// Results are 32-bit values; negative means failure. Nothing throws across the
// API: every operation that can fail returns one of these. Plain constants, safe
// from any thread.
#pragma once

#include <cstdint>

namespace vjm {

using HRESULT = std::int32_t;

constexpr HRESULT MakeResult(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeResult(0x80004001u);
constexpr HRESULT E_POINTER = MakeResult(0x80004003u);
constexpr HRESULT E_ABORT = MakeResult(0x80004004u);
constexpr HRESULT E_FAIL = MakeResult(0x80004005u);
constexpr HRESULT E_PENDING = MakeResult(0x8000000Au);
constexpr HRESULT E_ACCESSDENIED = MakeResult(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeResult(0x80070057u);
constexpr HRESULT E_NOINTERFACE = MakeResult(0x80004002u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeResult(0x80040111u);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeResult(0x80040110u);

constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool Failed(HRESULT hr) { return hr < 0; }

// A Win32 error number wrapped as an HRESULT (facility 7).
constexpr HRESULT ResultFromWin32(std::uint32_t error) {
    return error == 0 ? S_OK : MakeResult((error & 0xFFFFu) | 0x80070000u);
}

}  // namespace vjm
