/*
 * Converts between UTF-16 and UTF-8 and implements the shared text handle on top of that. Every
 * SharedText points to an immutable Body holding the wide text; constructors taking UTF-8 convert
 * at once, while the way back to UTF-8 waits for the first Narrow call. Copies of a handle share
 * the Body and therefore also the converted result.
 */
#include "platform/SharedText.h"

#include <mutex>

namespace vjm {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The caller must pass a valid code point, as nothing is checked here. U+20AC takes the three-byte
// branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // The remaining 20 bits are split in two halves of ten: U+1F600 leaves 0xF600, which gives
        // D83D DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char16_t unit = wide[i];
        // A high surrogate counts only with a low one right after it; D83D DE00 joins to U+1F600.
        // Any other surrogate falls through to the replacement, and the unit after it is examined
        // on its own.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 0;
        char32_t c = 0;
        // Smallest code point that needs this length. It rejects overlong forms: C0 AF decodes to
        // 0x2F, below 0x80.
        char32_t minimum = 0;
        if (lead < 0x80) {
            length = 1, c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, c = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, c = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, c = lead & 0x07, minimum = 0x10000;
        }
        // Counts the bytes consumed, at least the lead, so the loop advances even on a stray
        // continuation byte. In E2 82 42 the third byte is no continuation: two bytes become one
        // U+FFFD, and 42 is then decoded normally.
        std::size_t taken = 1;
        bool valid = length != 0;
        for (; valid && taken < length; ++taken) {
            if (i + taken >= utf8.size() ||
                !IsContinuation(static_cast<unsigned char>(utf8[i + taken]))) {
                valid = false;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + taken]) & 0x3F);
        }
        if (valid && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            valid = false;
        if (valid) {
            AppendUtf16(out, c);
            i += length;
        } else {
            // One replacement per malformed sequence: the lead and the continuations read so far.
            out += static_cast<char16_t>(kReplacement);
            i += taken;
        }
    }
    return out;
}

struct SharedText::Body {
    explicit Body(std::u16string text) : wide(std::move(text)) {}
    const std::u16string wide;
    // Mutable because handles hold a const Body, yet the first Narrow() has to fill in the copy.
    mutable std::once_flag narrowOnce;
    mutable std::string narrow;  // written once under narrowOnce
};

SharedText::SharedText() : myBody(std::make_shared<const Body>(std::u16string())) {}

SharedText::SharedText(std::u16string_view wide)
    : myBody(std::make_shared<const Body>(std::u16string(wide))) {}

SharedText::SharedText(std::string_view utf8)
    : myBody(std::make_shared<const Body>(Utf8ToUtf16(utf8))) {}

const std::u16string& SharedText::Wide() const {
    return myBody->wide;
}

const std::string& SharedText::Narrow() const {
    const Body& body = *myBody;
    // Concurrent first callers wait until one has finished converting. The returned reference
    // stays valid as long as some handle keeps this Body alive.
    std::call_once(body.narrowOnce, [&body] { body.narrow = Utf16ToUtf8(body.wide); });
    return body.narrow;
}

}  // namespace vjm
