/*
 * Checks how ChangeType converts a Variant to another type, and that a Variant keeps its value
 * when copied and moved. The conversions are rows of one table, and a single parameterised test
 * body runs once per row. It converts the source into a destination that already holds a value,
 * then compares either the converted value or, on failure, the untouched destination and the
 * reason text. A further conversion case needs just a new row.
 */
#include "platform/Variant.h"

#include <gtest/gtest.h>

#include "VariantPrinter.h"

#include <string>

namespace vjm {
namespace {

// One row of the conversion table. flags comes last and has a default so that rows may leave it
// out; the two alpha text rows set it.
struct ConversionCase {
    const char* label;
    Variant source;
    VarType type;
    HRESULT expectedResult;
    Variant expected;  // checked only on success
    std::uint16_t flags = kChangeTypeDefault;
};

class ChangeTypeTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ChangeTypeTest, ConvertsLikeThePlatform) {
    const ConversionCase& c = GetParam();
    // No row expects -77, so a destination that still holds it was not written, and one that lost
    // it in a failed conversion is caught.
    Variant destination(std::int32_t{-77});
    std::string reason;
    const HRESULT hr = ChangeType(destination, c.source, c.type, c.flags, &reason);
    // An unexpected result ends this row here, since the checks below depend on whether the
    // conversion succeeded. The other rows still run, as tests of their own.
    ASSERT_EQ(hr, c.expectedResult) << c.label;
    if (Succeeded(hr)) {
        EXPECT_EQ(destination, c.expected) << c.label;
        EXPECT_EQ(destination.Type(), c.type) << c.label;
    } else {
        EXPECT_EQ(destination, Variant(std::int32_t{-77})) << c.label << ": left unchanged";
        EXPECT_FALSE(reason.empty()) << c.label;
    }
}

// Many rows sit at the edge of a rule. 2147483648 is one more than a long can hold, while
// -2147483648 just fits; 1e39 exceeds the largest float, about 3.4e38. Halves go to the even
// neighbour: 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2. True becomes -1, yet a bool stored as 1
// stays 1. Rows that fail give {} as the expected value, which the test does not read.
const ConversionCase kConversions[] = {
    {"text to long", Variant("5000"), VT_I4, S_OK, Variant(5000)},
    {"text with blanks and sign", Variant("  -12 "), VT_I4, S_OK, Variant(-12)},
    {"text with plus", Variant("+7"), VT_I4, S_OK, Variant(7)},
    {"text that is no number", Variant("abc"), VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"empty text", Variant(""), VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"number with trailing junk", Variant("12abc"), VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"text beyond long", Variant("2147483648"), VT_I4, DISP_E_OVERFLOW, {}},
    {"text at long minimum", Variant("-2147483648"), VT_I4, S_OK, Variant(INT32_MIN)},
    {"text beyond int64", Variant("99999999999999999999"), VT_I8, DISP_E_OVERFLOW, {}},
    {"decimal text rounds half to even", Variant("2.5"), VT_I4, S_OK, Variant(2)},
    {"decimal text rounds up", Variant("3.5"), VT_I4, S_OK, Variant(4)},
    {"text to float", Variant("0.25"), VT_R4, S_OK, Variant(0.25f)},
    {"text beyond float", Variant("1e39"), VT_R4, DISP_E_OVERFLOW, {}},
    {"infinity text is no number", Variant("inf"), VT_R4, DISP_E_TYPEMISMATCH, {}},
    {"text to int64", Variant("12345678901"), VT_I8, S_OK, Variant(std::int64_t{12345678901})},
    {"int64 beyond long", Variant(std::int64_t{1} << 40), VT_I4, DISP_E_OVERFLOW, {}},
    {"int64 within long", Variant(std::int64_t{-5}), VT_I4, S_OK, Variant(-5)},
    {"long to int64", Variant(-9), VT_I8, S_OK, Variant(std::int64_t{-9})},
    {"float to long rounds half to even", Variant(-1.5f), VT_I4, S_OK, Variant(-2)},
    {"float beyond long", Variant(3e9f), VT_I4, DISP_E_OVERFLOW, {}},
    {"long to float", Variant(3), VT_R4, S_OK, Variant(3.0f)},
    {"long to text", Variant(-42), VT_BSTR, S_OK, Variant("-42")},
    {"float to text", Variant(0.1f), VT_BSTR, S_OK, Variant("0.1")},
    {"int64 to text", Variant(std::int64_t{-12345678901}), VT_BSTR, S_OK, Variant("-12345678901")},
    {"true to long", Variant::FromBool(true), VT_I4, S_OK, Variant(-1)},
    {"false to long", Variant::FromBool(false), VT_I4, S_OK, Variant(0)},
    {"non-zero long to bool", Variant(5), VT_BOOL, S_OK, Variant::FromBool(true)},
    {"zero long to bool", Variant(0), VT_BOOL, S_OK, Variant::FromBool(false)},
    {"non-zero float to bool", Variant(0.5f), VT_BOOL, S_OK, Variant::FromBool(true)},
    {"text True to bool", Variant("True"), VT_BOOL, S_OK, Variant::FromBool(true)},
    {"text false any case to bool", Variant(" fAlSe "), VT_BOOL, S_OK, Variant::FromBool(false)},
    {"text -1 to bool", Variant("-1"), VT_BOOL, S_OK, Variant::FromBool(true)},
    {"text 0 to bool", Variant("0"), VT_BOOL, S_OK, Variant::FromBool(false)},
    {"text yes is no bool", Variant("yes"), VT_BOOL, DISP_E_TYPEMISMATCH, {}},
    {"true to text", Variant::FromBool(true), VT_BSTR, S_OK, Variant("-1")},
    {"false to text", Variant::FromBool(false), VT_BSTR, S_OK, Variant("0")},
    {"true to alpha text", Variant::FromBool(true), VT_BSTR, S_OK, Variant("True"),
     kChangeTypeAlphaBool},
    {"false to alpha text", Variant::FromBool(false), VT_BSTR, S_OK, Variant("False"),
     kChangeTypeAlphaBool},
    {"bool 1 stays 1 as long", Variant::FromVariantBool(1), VT_I4, S_OK, Variant(1)},
    {"empty to long", Variant(), VT_I4, S_OK, Variant(0)},
    {"empty to text", Variant(), VT_BSTR, S_OK, Variant("")},
    {"empty to bool", Variant(), VT_BOOL, S_OK, Variant::FromBool(false)},
    {"anything to empty", Variant(5), VT_EMPTY, S_OK, Variant()},
    {"missing argument to long", Variant::Missing(), VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"long to object", Variant(5), VT_DISPATCH, DISP_E_TYPEMISMATCH, {}},
    {"null object to long",
     Variant(static_cast<IDispatch*>(nullptr)),
     VT_I4,
     DISP_E_TYPEMISMATCH,
     {}},
};

// GoogleTest numbers the rows from 0 in the test names, so a row inserted in the middle renumbers
// those after it; the label in the messages is what identifies a row.
INSTANTIATE_TEST_SUITE_P(Table, ChangeTypeTest, ::testing::ValuesIn(kConversions));

TEST(VariantTest, CopiesAndMovesKeepValues) {
    Variant text("hello");
    Variant copy = text;
    EXPECT_EQ(copy.Text(), "hello");
    Variant moved = std::move(copy);
    EXPECT_EQ(moved.Text(), "hello");
    EXPECT_TRUE(copy.IsEmpty());  // NOLINT(bugprone-use-after-move): moved-from is empty
    moved = Variant(2.5f);
    EXPECT_EQ(moved.Float(), 2.5f);
    EXPECT_EQ(moved.Text(), "") << "accessors of another type answer a neutral value";
    // Accessors do not convert: Int32 gives 0 for the stored 2.5, where ChangeType to VT_I4 would
    // round it to 2.
    EXPECT_EQ(moved.Int32(), 0);
}

}  // namespace
}  // namespace vjm
