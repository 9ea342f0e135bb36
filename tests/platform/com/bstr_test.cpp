/*
 * Checks the conversions between UTF-8 and UTF-16, in a strict and a lossy form. The strict
 * converters give no value for malformed input and report the offset and the reason through an
 * optional error argument. The lossy ones put U+FFFD in place of the malformed parts and keep the
 * rest.
 */
#include "platform/com/bstr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Holds strings rather than character pointers, which would cut the case with the embedded zero
// short.
struct RoundTrip {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

TEST(Utf_RoundTrip, WellFormedText_ConvertsBothWays) {
    // The "latin" bytes are split into two literals because a hex escape takes in all hex digits
    // after it: the "e" would become part of \x9F.
    const RoundTrip cases[] = {
        {"empty", "", u""},
        {"ascii", "Dovrance Merq", u"Dovrance Merq"},
        {"latin",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         u"Gr\u00FC\u00DFe"},
        {"three bytes", "\xE2\x82\xAC 5", u"\u20AC 5"},
        {"last BMP", "\xEF\xBF\xBF", u"\uFFFF"},
        {"first supplementary", "\xF0\x90\x80\x80", u"\U00010000"},
        {"emoji pair", "a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
        {"last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"embedded zero", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused conversion is an empty optional, which equals no string, not even the empty
        // one.
        EXPECT_EQ(com::Utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(com::Utf16ToUtf8(c.utf16), c.utf8);
    }
}

TEST(Utf_RoundTrip, SupplementaryCharacter_BecomesASurrogatePair) {
    const std::optional<std::u16string> text = com::Utf8ToUtf16("\xF0\x9F\x98\x80");
    ASSERT_TRUE(text);
    ASSERT_EQ(text->size(), 2u);
    // 0x1F600 - 0x10000 = 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower ten,
    // 0x200, to 0xDC00.
    EXPECT_EQ((*text)[0], 0xD83D);
    EXPECT_EQ((*text)[1], 0xDE00);
}

struct Malformed8 {
    const char* name;
    std::string bytes;
    // Index of the first byte of the bad sequence, not of the byte that breaks it: E2 'A' AC gives
    // 0.
    std::size_t offset;
    const char* reason;
};

TEST(Utf_Malformed, BadUtf8_IsRefusedWithOffsetAndReason) {
    // C0 AF would decode to 0x2F, which fits in one byte, ED A0 80 to the surrogate 0xD800, and F4
    // 90 80 80 to 0x110000, one past the last code point.
    const Malformed8 cases[] = {
        {"stray continuation", "ab\x80", 2, "unexpected continuation byte"},
        {"overlong two bytes", "\xC0\xAF", 0, "overlong encoding"},
        {"overlong three bytes", "x\xE0\x80\xAF", 1, "overlong encoding"},
        {"overlong four bytes", "\xF0\x80\x80\xAF", 0, "overlong encoding"},
        {"encoded surrogate", "\xED\xA0\x80", 0, "encoded surrogate"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0, "code point above U+10FFFF"},
        {"invalid byte", "\xFF", 0, "invalid byte"},
        {"truncated at end", "ok\xE2\x82", 2, "truncated sequence"},
        {"interrupted",
         "\xE2"
         "A\xAC",
         0,
         "truncated sequence"},
    };
    for (const Malformed8& c : cases) {
        SCOPED_TRACE(c.name);
        com::UtfError error;
        EXPECT_FALSE(com::Utf8ToUtf16(c.bytes, &error));
        EXPECT_EQ(error.offset, c.offset);
        EXPECT_EQ(error.reason, c.reason);
    }
}

TEST(Utf_Malformed, UnpairedSurrogates_AreRefused) {
    struct Case {
        const char* name;
        std::u16string units;
        std::size_t offset;
        const char* reason;
    };

    const Case cases[] = {
        {"high at end", std::u16string(u"ab") + char16_t(0xD83D), 2, "unpaired high surrogate"},
        {"high before letter",
         std::u16string(1, char16_t(0xD83D)) + u"x",
         0,
         "unpaired high surrogate"},
        {"lone low", std::u16string(u"a") + char16_t(0xDE00), 1, "unpaired low surrogate"},
        {"reversed pair",
         std::u16string{char16_t(0xDE00), char16_t(0xD83D)},
         0,
         "unpaired low surrogate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        com::UtfError error;
        EXPECT_FALSE(com::Utf16ToUtf8(c.units, &error));
        EXPECT_EQ(error.offset, c.offset);
        EXPECT_EQ(error.reason, c.reason);
    }
}

TEST(Utf_Lossy, MalformedParts_BecomeReplacementCharacters) {
    // Each maximal ill-formed part is one replacement: the truncated E2 82 is one, FF another.
    EXPECT_EQ(com::Utf8ToUtf16Lossy("a\xE2\x82z\xFF"), u"a\uFFFDz\uFFFD");
    // A0 cannot follow ED, so ED is a bad part by itself, and A0 and 80 are then two stray
    // continuation bytes.
    EXPECT_EQ(com::Utf8ToUtf16Lossy("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(com::Utf16ToUtf8Lossy(std::u16string(u"x") + char16_t(0xDC00)), "x\xEF\xBF\xBD");
    EXPECT_EQ(com::Utf8ToUtf16Lossy("fine \xF0\x9F\x98\x80"), u"fine \U0001F600");
}

}  // namespace
