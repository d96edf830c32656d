// Variant: the typed value that late-bound calls and events carry.
//
// A Variant holds nothing (VT_EMPTY), a 32-bit integer (VT_I4), a 32-bit float
// (VT_R4), a 16-bit boolean (VT_BOOL, VARIANT_TRUE is -1), a UTF-8 text
// (VT_BSTR), a 64-bit integer (VT_I8, window handles), a reference-counted object
// (VT_DISPATCH) or an error code (VT_ERROR; a missing argument is VT_ERROR with
// DISP_E_PARAMNOTFOUND). A Variant that holds an object holds one reference to
// it. Values are not shared: a Variant belongs to one thread at a time.
//
//   Variant text("5000");
//   Variant number;
//   if (Succeeded(ChangeType(number, text, VT_I4))) use(number.Int32());   // 5000
//
// Text across the API is UTF-8 in std::string; an absent text is the empty text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vjm/Result.h"

namespace vjm {

class IDispatch;

using VARIANT_BOOL = std::int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// The platform's numbers for the types, so that listings read as they always have.
enum VarType : std::uint16_t {
    VT_EMPTY = 0,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_I8 = 20,
};

// "long", "float", "string", ... as the type library names the types.
std::string_view VarTypeName(VarType type);

class Variant {
  public:
    Variant() = default;
    Variant(std::int32_t value) : myType(VT_I4), myInt64(value) {}
    Variant(std::int64_t value) : myType(VT_I8), myInt64(value) {}
    Variant(float value) : myType(VT_R4), myFloat(value) {}
    Variant(std::string text) : myType(VT_BSTR), myText(std::move(text)) {}
    Variant(std::string_view text) : myType(VT_BSTR), myText(text) {}
    Variant(const char* text) : myType(VT_BSTR), myText(text ? text : "") {}
    // Takes its own reference to the object; a null object is VT_DISPATCH with no object.
    Variant(IDispatch* object);
    // A bool would silently become VT_I4; say FromBool.
    Variant(bool) = delete;
    // The type library has no double; say 2.5f.
    Variant(double) = delete;

    static Variant FromBool(bool value) {
        return FromVariantBool(value ? VARIANT_TRUE : VARIANT_FALSE);
    }
    // Keeps the 16 bits as given (a caller may pass 1, which is not VARIANT_TRUE).
    static Variant FromVariantBool(VARIANT_BOOL value);
    static Variant FromError(HRESULT code);
    // The placeholder for an argument that the caller leaves out.
    static Variant Missing() { return FromError(DISP_E_PARAMNOTFOUND); }

    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant();

    void Clear();

    VarType Type() const { return myType; }
    bool IsEmpty() const { return myType == VT_EMPTY; }
    bool IsMissing() const { return myType == VT_ERROR && myInt64 == DISP_E_PARAMNOTFOUND; }

    // Accessors read the value of the type held; each one answers a neutral value
    // (0, empty text, no object) for a Variant of another type. Use ChangeType to convert.
    std::int32_t Int32() const { return myType == VT_I4 ? static_cast<std::int32_t>(myInt64) : 0; }
    std::int64_t Int64() const { return myType == VT_I8 ? myInt64 : 0; }
    float Float() const { return myType == VT_R4 ? myFloat : 0.0f; }
    VARIANT_BOOL Bool() const {
        return myType == VT_BOOL ? static_cast<VARIANT_BOOL>(myInt64) : VARIANT_FALSE;
    }
    HRESULT Error() const { return myType == VT_ERROR ? static_cast<HRESULT>(myInt64) : S_OK; }
    const std::string& Text() const;
    // The object held, without a new reference; null for any other type.
    IDispatch* Object() const { return myType == VT_DISPATCH ? myObject : nullptr; }

    // Same type and same value (objects by identity of the pointer).
    friend bool operator==(const Variant& a, const Variant& b);

  private:
    VarType myType = VT_EMPTY;
    union {
        std::int64_t myInt64 = 0;  // VT_I4, VT_I8, VT_BOOL, VT_ERROR
        float myFloat;             // VT_R4
    };
    std::string myText;             // VT_BSTR
    IDispatch* myObject = nullptr;  // VT_DISPATCH, one reference held
};

// ChangeType flags.
enum ChangeTypeFlags : std::uint16_t {
    kChangeTypeDefault = 0,
    // A boolean becomes "True" / "False" instead of "-1" / "0".
    kChangeTypeAlphaBool = 0x0002,
};

// Converts `source` to `type` into `destination` as the platform's automation
// conversion does:
// - numbers convert among each other; a float becomes an integer rounded half to
//   even; a value out of the target's range gives DISP_E_OVERFLOW;
// - a boolean is -1 or 0 as a number; a number is true when non-zero;
// - text is read as a number in the "C" locale (surrounding blanks allowed; "5000",
//   "-12", "2.5"), and for booleans also as "True" / "False" in any letter case;
//   text that is not a number gives DISP_E_TYPEMISMATCH; numbers become text in
//   their shortest exact decimal form;
// - VT_EMPTY becomes 0, 0.0, false or ""; converting to VT_EMPTY clears;
// - an object converts only to VT_DISPATCH, an error code only to VT_ERROR.
// On failure `destination` is left unchanged and, if `reason` is given, it receives
// a short text saying why (for a log or a message).
HRESULT ChangeType(Variant& destination, const Variant& source, VarType type,
                   std::uint16_t flags = kChangeTypeDefault, std::string* reason = nullptr);

}  // namespace vjm
