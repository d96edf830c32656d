/*
 * Checks a text type that is built from UTF-8 or UTF-16 and read as either, with copies sharing
 * one text. Table rows cover conversion both ways and the repair of malformed input, and a
 * threaded test covers the shared conversion.
 */
#include "platform/SharedText.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vjm {
namespace {

struct Row {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

TEST(SharedTextTest, ConvertsBetweenUtf8AndUtf16) {
    const Row rows[] = {
        {"empty", "", u""},
        {"ascii", "VELL K4620 Keypad", u"VELL K4620 Keypad"},
        {"two and three bytes", "\xC3\xA4\xE2\x82\xAC", u"\u00E4\u20AC"},
        {"surrogate pair", "\xF0\x9F\x8E\xA5", u"\U0001F3A5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SharedText(row.utf8).Wide(), row.utf16);
        EXPECT_EQ(SharedText(row.utf16).Narrow(), row.utf8);
    }
}

TEST(SharedTextTest, MalformedInputBecomesReplacementCharacters) {
    // Each broken sequence gives one U+FFFD, not one per byte: the four bytes F4 90 80 80 become a
    // single character. Valid text around it survives, as the "z" shows.
    const Row rows[] = {
        {"lone continuation", "a\x80z", u"a\uFFFDz"},
        {"truncated sequence", "a\xE2\x82", u"a\uFFFD"},
        {"overlong", "\xC0\xAF", u"\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Utf8ToUtf16(row.utf8), row.utf16);
    }
    // Built from a number because a literal cannot name a lone surrogate. The "x" after it must
    // not be swallowed as its second half.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(SharedTextTest, CopiesShareOneTextReadFromSeveralThreads) {
    SharedText original(u"http://camera/axis-cgi/com/ptz.cgi");
    SharedText copy = original;
    EXPECT_TRUE(copy.SharesWith(original));
    EXPECT_EQ(copy, SharedText("http://camera/axis-cgi/com/ptz.cgi"));
    EXPECT_TRUE(SharedText().IsEmpty());
    EXPECT_TRUE(SharedText(static_cast<const char16_t*>(nullptr)).IsEmpty());

    std::vector<std::thread> readers;
    // Sized before the threads start, so each writes its own element and no lock is needed.
    std::vector<const std::string*> seen(4);
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&, i] { seen[i] = &(i % 2 ? copy : original).Narrow(); });
    for (std::thread& reader : readers) reader.join();
    for (const std::string* narrow : seen) {
        // Odd readers went through the copy and even ones through the original, so equal addresses
        // show that both use the same converted string.
        EXPECT_EQ(narrow, seen[0]);  // one copy, made once
        EXPECT_EQ(*narrow, "http://camera/axis-cgi/com/ptz.cgi");
    }
}

}  // namespace
}  // namespace vjm
