/*
 * Checks the hex digest from cMD5 in three ways: against the RFC suite, at input lengths where the
 * padding changes shape, and for how input is delimited. Each case builds a fresh object from its
 * input and compares the text returned by Hex(), so no state passes between cases.
 */
#include "http/Md5.h"

#include <gtest/gtest.h>

#include <string>

namespace vjm {
namespace {

struct Md5Case {
    const char* input;
    const char* hex;
};

// The test suite of RFC 1321, appendix A.5.
const Md5Case kRfc1321Cases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Test, MatchesRfc1321Suite) {
    for (const Md5Case& c : kRfc1321Cases) {
        EXPECT_EQ(cMD5(c.input).Hex(), c.hex) << "input \"" << c.input << "\"";
    }
}

TEST(Md5Test, PaddingBoundaries) {
    // 55, 56 and 64 bytes put the length field in the first block, push it to a second
    // block, and fill a block exactly.
    const struct {
        std::size_t length;
        const char* hex;
    } cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},
        {56, "3b0c8ac703f828b04c6c197006d17218"},
        {64, "014842d480b571495a4a0363793f7367"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cMD5(std::string(c.length, 'a')).Hex(), c.hex) << c.length << " bytes";
    }
}

TEST(Md5Test, CStringStopsAtZeroViewDoesNot) {
    // The explicit length 4 keeps the zero byte and the "c" behind it. Read as a C string the same
    // buffer ends after "ab", while the view covers all four bytes and so hashes differently.
    const std::string withZero("ab\0c", 4);
    EXPECT_EQ(cMD5(withZero.c_str()).Hex(), cMD5("ab").Hex());
    EXPECT_NE(cMD5(std::string_view(withZero)).Hex(), cMD5("ab").Hex());
    // The cast selects the C-string constructor. A null pointer is expected to hash like the empty
    // string.
    EXPECT_EQ(cMD5(static_cast<const char*>(nullptr)).Hex(), cMD5("").Hex());
}

}  // namespace
}  // namespace vjm
