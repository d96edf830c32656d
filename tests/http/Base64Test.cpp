/*
 * Checks Base64 encoding and decoding against known pairs, then bytes above 127 and text that must
 * be refused.
 */
#include "http/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace vjm {
namespace {

// RFC 4648, section 10.
const struct {
    const char* bytes;
    const char* text;
} kRfc4648Cases[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64Test, EncodesAndDecodesRfc4648Vectors) {
    for (const auto& c : kRfc4648Cases) {
        EXPECT_EQ(Base64Encode(c.bytes), c.text) << "bytes \"" << c.bytes << "\"";
        EXPECT_EQ(Base64Decode(c.text), std::string(c.bytes)) << "text \"" << c.text << "\"";
    }
}

TEST(Base64Test, UsesTheStandardAlphabetForHighBytes) {
    // The length keeps the final zero byte. These bytes produce both + and /, the characters in
    // which the URL variant differs.
    const std::string bytes("\xfb\xff\xbf\x00", 4);
    EXPECT_EQ(Base64Encode(bytes), "+/+/AA==");
    EXPECT_EQ(Base64Decode("+/+/AA=="), bytes);
}

// Covers missing, excess and misplaced padding, a foreign character and a trailing line break.
TEST(Base64Test, DecodeRefusesMalformedText) {
    for (const char* text :
         {"Zg=", "Zg", "Z===", "Zm9v=Zg=", "Zg==Zg==", "Zm-v", "Zm9v\n", "=Zm9"}) {
        EXPECT_FALSE(Base64Decode(text).has_value()) << "text \"" << text << "\"";
    }
}

}  // namespace
}  // namespace vjm
