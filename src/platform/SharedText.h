// Wide (UTF-16) text shared by reference count, with a UTF-8 copy made on first use.
//
// A SharedText is a small handle: copying it copies the reference, never the
// characters. The text itself never changes after construction. The UTF-8 copy
// is made once, by whichever thread asks first, and then kept; so one SharedText
// may be read from several threads at the same time. Invalid input (an unpaired
// surrogate, a malformed UTF-8 sequence) becomes U+FFFD; nothing is dropped silently.
//
//   SharedText name(u"VELL K4620 Keypad");
//   SharedText url("http://camera/ptz");       // from UTF-8
//   printf("%s", name.Narrow().c_str());
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vjm {

// Conversions between UTF-16 and UTF-8; malformed input becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view wide);
std::u16string Utf8ToUtf16(std::string_view utf8);

class SharedText {
  public:
    SharedText();  // empty text
    explicit SharedText(std::u16string_view wide);
    explicit SharedText(const char16_t* wide)
        : SharedText(std::u16string_view(wide ? wide : u"")) {}
    explicit SharedText(std::string_view utf8);
    explicit SharedText(const char* utf8) : SharedText(std::string_view(utf8 ? utf8 : "")) {}

    const std::u16string& Wide() const;
    // The UTF-8 copy, made on first use.
    const std::string& Narrow() const;

    bool IsEmpty() const { return Wide().empty(); }
    std::size_t Length() const { return Wide().size(); }  // in UTF-16 code units

    // True if both handles share one text (a copy of the other).
    bool SharesWith(const SharedText& other) const { return myBody == other.myBody; }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.Wide() == b.Wide();
    }

  private:
    struct Body;
    std::shared_ptr<const Body> myBody;  // never null
};

}  // namespace vjm
