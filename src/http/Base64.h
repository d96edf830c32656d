// Base64 (RFC 4648, standard alphabet, "=" padding, no line breaks).
//
// Pure functions, safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vjm {

std::string Base64Encode(std::string_view bytes);

// Strict decoding of padded text: a character outside the alphabet, a wrong length
// or misplaced padding gives nullopt.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace vjm
