/*
 * Converts bytes to Base64 text and back by packing three bytes, or four characters of six bits,
 * into one 24-bit group and cutting it up the other way.
 */
#include "http/Base64.h"

#include <cstdint>

namespace vjm {

namespace {
// The position of a character is its six-bit value, so SextetOf must stay the exact inverse.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
}  // namespace

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give 6 / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The uint8_t casts keep bytes from 0x80 up from being sign-extended over the others.
        // "Man" is 0x4D616E and becomes "TWFu".
        const std::uint32_t group = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                                    (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) |
                                    std::uint8_t(bytes[i + 2]);
        out.push_back(kAlphabet[(group >> 18) & 63]);
        out.push_back(kAlphabet[(group >> 12) & 63]);
        out.push_back(kAlphabet[(group >> 6) & 63]);
        out.push_back(kAlphabet[group & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // Missing bytes count as zero bits: "M" gives "TQ==" and "Ma" gives "TWE=".
        std::uint32_t group = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (rest == 2)
            group |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out.push_back(kAlphabet[(group >> 18) & 63]);
        out.push_back(kAlphabet[(group >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(group >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    // Empty text passes this test and decodes to an empty string, not to nullopt.
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            int sextet = 0;
            if (c == '=') {
                // Padding only in the last two places of the last group.
                if (!last || k < 2)
                    return std::nullopt;
                ++padding;
            } else {
                // Once a "=" was seen, only another may follow, so "TQ=A" is refused.
                if (padding > 0)
                    return std::nullopt;
                sextet = SextetOf(c);
                if (sextet < 0)
                    return std::nullopt;
            }
            // A padding character shifts in six zero bits, so the group is 24 bits wide in either
            // case.
            group = (group << 6) | std::uint32_t(sextet);
        }
        out.push_back(char(group >> 16));
        // Each "=" stands for one byte less: "TQ==" yields one byte and "TWE=" two.
        if (padding < 2)
            out.push_back(char((group >> 8) & 0xff));
        if (padding < 1)
            out.push_back(char(group & 0xff));
    }
    return out;
}

}  // namespace vjm
