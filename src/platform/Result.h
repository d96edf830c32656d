// HRESULT result codes shared by every layer of the library.
//
// The codes clients see (S_OK, E_*, DISP_E_*, ...) are defined once, in the
// public vjm/Result.h; this header adds the ones only the library uses inside.
// Plain constants, safe from any thread.
#pragma once

#include <cstdint>

#include "vjm/Result.h"

namespace vjm {

// A Win32 error number wrapped as an HRESULT (facility 7).
constexpr HRESULT ResultFromWin32(std::uint32_t error) {
    return error == 0 ? S_OK : MakeResult((error & 0xFFFFu) | 0x80070000u);
}

}  // namespace vjm
