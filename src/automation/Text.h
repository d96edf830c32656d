// Small text helpers of the automation layer: letter-case-insensitive comparison
// of ASCII names (member names, ProgIDs) and trimming a UTF-8 text that was cut
// to a byte budget back to whole characters. Pure functions, safe from any thread.
#pragma once

#include <string_view>

namespace vjm::automation {

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// `text` without a trailing UTF-8 sequence that is incomplete (what a cut at a
// byte count leaves of a multi-byte character); complete text is returned whole.
std::string_view DropIncompleteUtf8Tail(std::string_view text);

}  // namespace vjm::automation
