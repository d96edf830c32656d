// Readable Variants in test failure messages.
#pragma once

#include <ostream>

#include "vjm/Variant.h"

namespace vjm {

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Variant. A type without a case here prints nothing.
inline void PrintTo(const Variant& value, std::ostream* out) {
    switch (value.Type()) {
        case VT_EMPTY:
            *out << "(empty)";
            break;
        case VT_I4:
            *out << "long " << value.Int32();
            break;
        case VT_I8:
            *out << "int64 " << value.Int64();
            break;
        case VT_R4:
            *out << "float " << value.Float();
            break;
        case VT_BOOL:
            *out << "bool " << value.Bool();
            break;
        case VT_BSTR:
            *out << "\"" << value.Text() << "\"";
            break;
        case VT_DISPATCH:
            *out << "object " << static_cast<const void*>(value.Object());
            break;
        // std::hex stays set on a stream, so std::dec puts it back; otherwise numbers printed
        // later in the same message would come out in hex.
        case VT_ERROR:
            *out << "error 0x" << std::hex << static_cast<unsigned>(value.Error()) << std::dec;
            break;
    }
}

}  // namespace vjm
