/*
 * Converts GUIDs to and from their dashed hexadecimal text, treating the text as 16 bytes with the
 * most significant digits first.
 */
#include "platform/Guid.h"

#include <cstdio>

namespace vjm {

std::string GuidToString(const Guid& g) {
    // 32 digits, 4 dashes and the terminating null.
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g.data1,
                  g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4],
                  g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

std::optional<Guid> GuidFromString(std::string_view text, bool allowBraces) {
    if (allowBraces && text.size() == 38 && text.front() == '{' && text.back() == '}') {
        text = text.substr(1, 36);
    }
    if (text.size() != 36)
        return std::nullopt;
    std::uint8_t bytes[16];
    int byteIndex = 0;
    // Digits are read in pairs. Each group between dashes has an even number of them, so i + 1
    // never lands on a dash position or passes index 35.
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = detail::UuidHexDigit(text[i]);
        const int low = detail::UuidHexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[byteIndex++] = static_cast<std::uint8_t>(high << 4 | low);
        i += 2;
    }
    Guid g;
    // Assembled by shifts, so the result does not depend on the machine's byte order: "6f1d2b61"
    // gives 0x6f1d2b61.
    g.data1 = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
              std::uint32_t{bytes[2]} << 8 | bytes[3];
    g.data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    g.data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) g.data4[i] = bytes[8 + i];
    return g;
}

}  // namespace vjm
