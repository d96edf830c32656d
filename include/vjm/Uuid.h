// Class, interface and library ids: a 128-bit UUID with its text form.
//
// Plain value type, usable in constant expressions and safe to copy between
// threads. Ids are written in the usual 8-4-4-4-12 hexadecimal form:
//
//   constexpr Uuid kId = MakeUuid("5C28E4D4-539F-4C9B-87EA-E483D9AF37A8");
//   std::string text = ToString(kId, UuidBraces::kWith);   // "{5C28E4D4-...}"
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vjm {

struct Uuid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    friend constexpr bool operator==(const Uuid&, const Uuid&) = default;
    friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;
};

using IID = Uuid;
using CLSID = Uuid;

namespace detail {

constexpr int UuidHexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr std::uint64_t UuidHexField(std::string_view text, std::size_t from, std::size_t digits) {
    std::uint64_t value = 0;
    for (std::size_t i = from; i < from + digits; ++i) {
        const int digit = UuidHexDigit(text[i]);
        if (digit < 0)
            throw "bad hexadecimal digit in a UUID literal";
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return value;
}

}  // namespace detail

// A UUID literal in the 36-character form without braces; compile-time only, so a
// malformed literal does not compile.
consteval Uuid MakeUuid(std::string_view text) {
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
        text[23] != '-')
        throw "a UUID literal has the form xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
    Uuid id;
    id.data1 = static_cast<std::uint32_t>(detail::UuidHexField(text, 0, 8));
    id.data2 = static_cast<std::uint16_t>(detail::UuidHexField(text, 9, 4));
    id.data3 = static_cast<std::uint16_t>(detail::UuidHexField(text, 14, 4));
    id.data4[0] = static_cast<std::uint8_t>(detail::UuidHexField(text, 19, 2));
    id.data4[1] = static_cast<std::uint8_t>(detail::UuidHexField(text, 21, 2));
    for (std::size_t i = 0; i < 6; ++i)
        id.data4[2 + i] = static_cast<std::uint8_t>(detail::UuidHexField(text, 24 + 2 * i, 2));
    return id;
}

enum class UuidBraces { kWithout, kWith };

// Upper-case hexadecimal digits, as class ids are usually written.
std::string ToString(const Uuid& id, UuidBraces braces = UuidBraces::kWithout);

// Reads the 36-character form in either letter case, with or without braces.
// Anything else gives no value.
std::optional<Uuid> UuidFromString(std::string_view text);

}  // namespace vjm
