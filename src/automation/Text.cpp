/*
 * Works on the caller's bytes without allocating: the trimmed text is a view into the argument and
 * is valid only as long as that storage.
 */
#include "automation/Text.h"

namespace vjm::automation {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // Independent of the locale; bytes outside A to Z, including UTF-8 ones, must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

std::string_view DropIncompleteUtf8Tail(std::string_view text) {
    // Find the start of the last sequence: at most three continuation bytes back.
    std::size_t start = text.size();
    for (int back = 0; back < 4 && start > 0; ++back) {
        --start;
        const auto byte = static_cast<unsigned char>(text[start]);
        // Bytes of the form 10xxxxxx continue a character, so the first other byte starts the last
        // one.
        if ((byte & 0xC0) != 0x80) {
            const std::size_t length = byte < 0x80             ? 1
                                       : (byte & 0xE0) == 0xC0 ? 2
                                       : (byte & 0xF0) == 0xE0 ? 3
                                       : (byte & 0xF8) == 0xF0 ? 4
                                                               : 1;  // not a lead byte: keep it
            // For 61 E2 82 the lead E2 needs 3 bytes but only 2 remain, so just 61 is kept.
            return text.size() - start < length ? text.substr(0, start) : text;
        }
    }
    // Reached for empty text or when no start byte lies within the last four bytes.
    return text;
}

}  // namespace vjm::automation
