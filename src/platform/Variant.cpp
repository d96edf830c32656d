/*
 * Implements a value that carries one of several automation types and converts it from one type to
 * another. The type tag decides which stored member counts, and a held object is reference-counted
 * through construction, copy, move and Clear. A conversion runs from ChangeType into Convert,
 * which reads the source through NumberOf, and text through ParseNumber, when the target is
 * numeric or boolean. The resulting Number is then range-checked or tested against zero. A refusal
 * travels back in a Failure, and the destination is written only after the conversion has worked.
 */
#include "platform/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

#include "vjm/Unknown.h"

namespace vjm {

// The names appear in the failure reasons, for instance "IDispatch does not convert to long".
std::string_view VarTypeName(VarType type) {
    switch (type) {
        case VT_EMPTY:
            return "empty";
        case VT_I4:
            return "long";
        case VT_R4:
            return "float";
        case VT_BSTR:
            return "string";
        case VT_DISPATCH:
            return "IDispatch";
        case VT_ERROR:
            return "SCODE";
        case VT_BOOL:
            return "VARIANT_BOOL";
        case VT_I8:
            return "int64";
    }
    return "unknown";
}

// Takes a reference of its own, which Clear gives back. A null object still yields VT_DISPATCH, so
// the type alone does not prove there is an object.
Variant::Variant(IDispatch* object) : myType(VT_DISPATCH), myObject(object) {
    if (myObject)
        myObject->AddRef();
}

Variant Variant::FromVariantBool(VARIANT_BOOL value) {
    Variant v;
    v.myType = VT_BOOL;
    // The bits are kept as given: 1 stays 1 and is not turned into VARIANT_TRUE.
    v.myInt64 = value;
    return v;
}

Variant Variant::FromError(HRESULT code) {
    Variant v;
    v.myType = VT_ERROR;
    v.myInt64 = code;
    return v;
}

Variant::Variant(const Variant& other)
    : myType(other.myType), myText(other.myText), myObject(other.myObject) {
    // The tag picks the numeric member to read, here and in both move operations.
    if (myType == VT_R4)
        myFloat = other.myFloat;
    else
        myInt64 = other.myInt64;
    if (myObject)
        myObject->AddRef();
}

// The object reference changes hands without AddRef or Release. The source ends as VT_EMPTY with a
// null object, so its destructor has nothing to release.
Variant::Variant(Variant&& other) noexcept
    : myType(std::exchange(other.myType, VT_EMPTY)),
      myText(std::move(other.myText)),
      myObject(std::exchange(other.myObject, nullptr)) {
    if (myType == VT_R4)
        myFloat = other.myFloat;
    else
        myInt64 = other.myInt64;
    other.myInt64 = 0;
    // A moved-from string has unspecified contents, so it is emptied explicitly.
    other.myText.clear();
}

Variant& Variant::operator=(const Variant& other) {
    if (this != &other) {
        // The copy is complete, with its own object reference, before the old value is released.
        // If copying the text throws, this Variant is unchanged.
        Variant copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
    if (this != &other) {
        // Releases the object held so far; without this its reference would leak when myObject is
        // overwritten.
        Clear();
        myType = std::exchange(other.myType, VT_EMPTY);
        if (myType == VT_R4)
            myFloat = other.myFloat;
        else
            myInt64 = other.myInt64;
        other.myInt64 = 0;
        myText = std::move(other.myText);
        other.myText.clear();
        myObject = std::exchange(other.myObject, nullptr);
    }
    return *this;
}

Variant::~Variant() {
    Clear();
}

void Variant::Clear() {
    // The member is nulled before Release runs, so a nested Clear cannot release the same
    // reference twice.
    if (IDispatch* object = std::exchange(myObject, nullptr))
        object->Release();
    myType = VT_EMPTY;
    myInt64 = 0;
    myText.clear();
}

const std::string& Variant::Text() const {
    // Other types get a reference to this static string, which stays valid after the call.
    static const std::string kEmpty;
    return myType == VT_BSTR ? myText : kEmpty;
}

bool operator==(const Variant& a, const Variant& b) {
    // Values of different types are unequal even if the numbers match: a long 1 differs from an
    // int64 1.
    if (a.myType != b.myType)
        return false;
    switch (a.myType) {
        case VT_EMPTY:
            return true;
        case VT_R4:
            return a.myFloat == b.myFloat;
        case VT_BSTR:
            return a.myText == b.myText;
        case VT_DISPATCH:
            // Objects are equal by address, not by content.
            return a.myObject == b.myObject;
        default:
            return a.myInt64 == b.myInt64;
    }
}

namespace {

// A number as the conversion sees it: whole numbers stay exact, the rest is a double.
struct Number {
    // Selects the member that counts: `integer` when true, `real` when false.
    bool isInteger = true;
    std::int64_t integer = 0;
    double real = 0.0;
};

// Returns a view into the caller's characters, so it must not outlive them. Text made of blanks
// alone becomes empty.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, so the result does not depend on the locale.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

struct Failure {
    HRESULT code;
    std::string reason;
};

// Reads a decimal number; on failure says why.
std::optional<Number> ParseNumber(std::string_view text, Failure& failure) {
    std::string_view digits = Trim(text);
    // std::from_chars accepts no leading plus, so one is dropped here.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    // Empty or blank text, a lone "+" and "++5" end here.
    if (digits.empty() || digits.front() == '+') {
        failure = {DISP_E_TYPEMISMATCH, "\"" + std::string(text) + "\" is not a number"};
        return std::nullopt;
    }
    const char* first = digits.data();
    const char* last = first + digits.size();
    Number number;
    auto [end, error] = std::from_chars(first, last, number.integer);
    // The whole text must be used up. "12" returns here as an exact integer; for "12.5" the parse
    // stops at the point and the floating-point attempt below takes over.
    if (error == std::errc{} && end == last)
        return number;
    // Digits beyond 64 bits are an overflow and are not retried as a double, which would lose
    // digits.
    if (error == std::errc::result_out_of_range) {
        failure = {DISP_E_OVERFLOW, "\"" + std::string(text) + "\" is out of range"};
        return std::nullopt;
    }
    number.isInteger = false;
    // Reads forms such as "12.5" and "1e3". With "0x10" the parse stops after the zero, so the
    // text is refused below.
    auto [realEnd, realError] = std::from_chars(
        first, last, number.real, std::chars_format::fixed | std::chars_format::scientific);
    if (realError == std::errc::result_out_of_range) {
        failure = {DISP_E_OVERFLOW, "\"" + std::string(text) + "\" is out of range"};
        return std::nullopt;
    }
    // std::from_chars also accepts "inf" and "nan"; the finiteness test refuses them.
    if (realError != std::errc{} || realEnd != last || !std::isfinite(number.real)) {
        failure = {DISP_E_TYPEMISMATCH, "\"" + std::string(text) + "\" is not a number"};
        return std::nullopt;
    }
    return number;
}

// The source value as a number, or nothing when it has no numeric reading.
std::optional<Number> NumberOf(const Variant& source, Failure& failure) {
    Number number;
    switch (source.Type()) {
        case VT_EMPTY:
            // An empty source counts as the integer 0.
            return number;
        case VT_I4:
            number.integer = source.Int32();
            return number;
        case VT_I8:
            number.integer = source.Int64();
            return number;
        case VT_BOOL:
            // VARIANT_TRUE is -1, so a true value becomes the number -1, not 1.
            number.integer = source.Bool();
            return number;
        case VT_R4:
            number.isInteger = false;
            number.real = source.Float();
            return number;
        case VT_BSTR:
            return ParseNumber(source.Text(), failure);
        default:
            failure = {DISP_E_TYPEMISMATCH,
                       std::string(VarTypeName(source.Type())) + " does not convert to a number"};
            return std::nullopt;
    }
}

std::optional<std::int64_t> ToInteger(const Number& number, std::int64_t low, std::int64_t high) {
    if (number.isInteger) {
        if (number.integer < low || number.integer > high)
            return std::nullopt;
        return number.integer;
    }
    // Rounds half to even, as the platform conversion does.
    const double rounded = std::nearbyint(number.real);
    // The largest int64 is not exact as a double and becomes 2^63, so comparing with `high` alone
    // would let 2^63 through to an undefined cast. -low is exactly 2^63 and shuts it out. This
    // works because `low` is a negative power of two. NaN passes every comparison here, hence the
    // finiteness test.
    if (!std::isfinite(rounded) || rounded < static_cast<double>(low) ||
        rounded >= -static_cast<double>(low) || rounded > static_cast<double>(high))
        return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

std::string FloatText(float value) {
    char buffer[64];
    // Writes the shortest text that reads back as the same float, so 0.1f gives "0.1". No
    // terminator is written; `end` marks the length.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc{})
        return "0";
    return std::string(buffer, end);
}

std::optional<Variant> Convert(const Variant& source, VarType type, std::uint16_t flags,
                               Failure& failure) {
    // Must precede the refusals below, so that an object or an error code can still be converted
    // to its own type.
    if (source.Type() == type)
        return source;
    // Any source can become empty, objects and error codes included.
    if (type == VT_EMPTY)
        return Variant();
    const auto mismatch = [&]() -> std::optional<Variant> {
        failure = {DISP_E_TYPEMISMATCH, std::string(VarTypeName(source.Type())) +
                                            " does not convert to " +
                                            std::string(VarTypeName(type))};
        return std::nullopt;
    };
    const auto overflow = [&]() -> std::optional<Variant> {
        failure = {DISP_E_OVERFLOW, "value out of range of " + std::string(VarTypeName(type))};
        return std::nullopt;
    };
    if (source.Type() == VT_DISPATCH || source.Type() == VT_ERROR || type == VT_DISPATCH ||
        type == VT_ERROR)
        return mismatch();

    switch (type) {
        case VT_BSTR:
            switch (source.Type()) {
                case VT_EMPTY:
                    return Variant(std::string());
                case VT_I4:
                    return Variant(std::to_string(source.Int32()));
                case VT_I8:
                    return Variant(std::to_string(source.Int64()));
                case VT_R4:
                    return Variant(FloatText(source.Float()));
                case VT_BOOL:
                    if (flags & kChangeTypeAlphaBool)
                        return Variant(source.Bool() ? "True" : "False");
                    // Without the flag the text is the number behind the boolean, so true gives
                    // "-1".
                    return Variant(source.Bool() ? "-1" : "0");
                default:
                    return mismatch();
            }
        case VT_BOOL: {
            // The words are tried first; other text must read as a number, so "yes" is a type
            // mismatch.
            if (source.Type() == VT_BSTR) {
                const std::string_view text = Trim(source.Text());
                if (EqualsIgnoringCase(text, "true"))
                    return Variant::FromBool(true);
                if (EqualsIgnoringCase(text, "false"))
                    return Variant::FromBool(false);
            }
            const std::optional<Number> number = NumberOf(source, failure);
            if (!number)
                return std::nullopt;
            // A real is not rounded first, so 0.4 is true.
            return Variant::FromBool(number->isInteger ? number->integer != 0
                                                       : number->real != 0.0);
        }
        case VT_I4: {
            const std::optional<Number> number = NumberOf(source, failure);
            if (!number)
                return std::nullopt;
            const auto value = ToInteger(*number, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max());
            if (!value)
                return overflow();
            return Variant(static_cast<std::int32_t>(*value));
        }
        case VT_I8: {
            const std::optional<Number> number = NumberOf(source, failure);
            if (!number)
                return std::nullopt;
            const auto value = ToInteger(*number, std::numeric_limits<std::int64_t>::min(),
                                         std::numeric_limits<std::int64_t>::max());
            if (!value)
                return overflow();
            return Variant(static_cast<std::int64_t>(*value));
        }
        case VT_R4: {
            const std::optional<Number> number = NumberOf(source, failure);
            if (!number)
                return std::nullopt;
            const double value =
                number->isInteger ? static_cast<double>(number->integer) : number->real;
            // 1e39 is refused here instead of becoming infinite in the cast. Integers within range
            // may still lose digits: 16777217 becomes 16777216.
            if (std::fabs(value) > std::numeric_limits<float>::max())
                return overflow();
            return Variant(static_cast<float>(value));
        }
        default:
            return mismatch();
    }
}

}  // namespace

// On failure `destination` keeps its value and `reason`, if given, receives the text; on success
// `reason` is not touched. The result is built apart from both Variants, so `destination` and
// `source` may be the same object.
HRESULT ChangeType(Variant& destination, const Variant& source, VarType type, std::uint16_t flags,
                   std::string* reason) {
    Failure failure{S_OK, {}};
    std::optional<Variant> converted = Convert(source, type, flags, failure);
    if (!converted) {
        if (reason)
            *reason = std::move(failure.reason);
        return failure.code;
    }
    destination = std::move(*converted);
    return S_OK;
}

}  // namespace vjm
