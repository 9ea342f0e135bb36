#include "platform/text/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, BytesAndCodePoints_RoundTrip) {
    struct Pair {
        std::uint8_t byte;
        char16_t unit;
    };

    const Pair pairs[] = {
        {0x93, 0x201C},  // left double quotation mark
        {0x80, 0x0080},  // not the euro sign
        {0x8E, 0x008E},
        {0x9E, 0x009E},
        {0x99, 0x2122},
        {0x9F, 0x0178},
        {0x8A, 0x0160},
        {0x41, 0x0041},
        {0xE9, 0x00E9},
        {0x00, 0x0000},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.byte);
        EXPECT_EQ(AnsiToWide(p.byte), p.unit);
        EXPECT_EQ(WideToAnsi(p.unit), p.byte);
    }
}

TEST(CodePage, EveryByte_ReadsBackUnchanged) {
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(WideToAnsi(AnsiToWide(static_cast<std::uint8_t>(b))), b);
    }
}

TEST(CodePage, UnmappedCodePoints_BecomeQuestionMarks) {
    // Their low bytes would be a line feed, '|' and a control character inside a unit text.
    EXPECT_EQ(WideToAnsi(u'\u010A'), '?');
    EXPECT_EQ(WideToAnsi(u'\u017C'), '?');
    EXPECT_EQ(WideToAnsi(u'\u0113'), '?');
    EXPECT_EQ(WideToAnsi(u'\u20AC'), '?');
    // At or below U+00FF a code point that no byte maps to keeps its value.
    EXPECT_EQ(WideToAnsi(u'\u0082'), 0x82);
}

TEST(CodePage, Strings_ConvertEachCharacter) {
    EXPECT_EQ(AnsiToWide(std::string_view("\x93Hi\x94")), u"\u201CHi\u201D");
    EXPECT_EQ(WideToAnsi(u"Caf\u00E9 \u2122\u0100"), "Caf\xE9 \x99?");
}

}  // namespace
