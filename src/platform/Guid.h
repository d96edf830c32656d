// A 128-bit GUID and its text form.
//
// Plain value type; safe to copy between threads. The text form is the
// lower-case 8-4-4-4-12 form without braces ("6f1d2b61-d5a0-11cf-bfc7-444553540000");
// parsing also accepts upper case and, where allowed, surrounding braces.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vjm/Uuid.h"

namespace vjm {

// The same 128-bit value as the public class and interface ids.
using Guid = Uuid;

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower case.
std::string GuidToString(const Guid& guid);

// Parses the 36-character form in either case. With allowBraces, "{...}" is also
// accepted. Anything else (wrong length, a non-hex digit, misplaced dashes) is refused.
std::optional<Guid> GuidFromString(std::string_view text, bool allowBraces = false);

}  // namespace vjm
