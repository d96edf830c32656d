/*
 * Checks GUID parsing and formatting: either letter case is read, lower case is written, and
 * braces pass only when the second argument allows them.
 */
#include "platform/Guid.h"

#include <gtest/gtest.h>

namespace vjm {

TEST(GuidTest, TextRoundTripIsLowerCase) {
    auto g = GuidFromString("6F1D2B61-D5A0-11CF-BFC7-444553540000");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->data1, 0x6f1d2b61u);
    EXPECT_EQ(g->data2, 0xd5a0);
    EXPECT_EQ(g->data4[0], 0xbf);
    EXPECT_EQ(GuidToString(*g), "6f1d2b61-d5a0-11cf-bfc7-444553540000");
}

TEST(GuidTest, MalformedTextIsRefused) {
    // Empty, one digit short, a non-hex digit, a misplaced hyphen, and braces without permission.
    const char* const bad[] = {
        "", "6f1d2b61-d5a0-11cf-bfc7-44455354000", "6f1d2b61-d5a0-11cf-bfc7-44455354000g",
        "6f1d2b61d-5a0-11cf-bfc7-444553540000", "{6f1d2b61-d5a0-11cf-bfc7-444553540000}"};
    for (const char* text : bad) EXPECT_FALSE(GuidFromString(text)) << text;
    EXPECT_TRUE(GuidFromString("{6f1d2b61-d5a0-11cf-bfc7-444553540000}", true));
}

}  // namespace vjm
