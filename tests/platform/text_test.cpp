/*
 * Checks the ASCII and hex helpers at the edges of what they accept: digit values, whole-text hex
 * parsing, narrowing from UTF-16 and comparison without case. Refused text gives an empty
 * optional, not a partial result. Two static_asserts also require the functions to work at compile
 * time.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/ascii.h"
#include "platform/text/hex.h"

namespace {

using platform::text::EqualsIgnoringAsciiCase;
using platform::text::HexDigitValue;
using platform::text::NarrowAscii;
using platform::text::ParseHexDigits;

TEST(HexDigitValueTest, EveryCharacter_DigitsOfEitherCaseOnly) {
    // Covers all 256 byte values, negative ones included, as char may be signed.
    for (int c = -128; c < 128; ++c) {
        const char ch = static_cast<char>(c);
        int expected = -1;
        if (ch >= '0' && ch <= '9') {
            expected = ch - '0';
        } else if (ch >= 'a' && ch <= 'f') {
            expected = ch - 'a' + 10;
        } else if (ch >= 'A' && ch <= 'F') {
            expected = ch - 'A' + 10;
        }
        EXPECT_EQ(HexDigitValue(ch), expected) << "character " << c;
    }
}

TEST(ParseHexDigitsTest, Cases_WholeTextOrNone) {
    struct Case {
        std::string_view text;
        std::optional<std::uint32_t> expected;
    };

    // Eight digits fill 32 bits, so nine are refused, and leading zeros count as digits. The last
    // text is built with length 2 so that its zero byte is part of it and must be refused too.
    const Case cases[] = {
        {"0", 0u},
        {"f", 15u},
        {"1aF", 0x1AFu},
        {"FFFFFFFF", 0xFFFFFFFFu},
        {"0000000a", 10u},
        {"", std::nullopt},
        {"123456789", std::nullopt},
        {"1g", std::nullopt},
        {" 1", std::nullopt},
        {"-1", std::nullopt},
        {std::string_view("1\0", 2), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseHexDigits(c.text), c.expected) << "text \"" << c.text << '"';
    }
    static_assert(ParseHexDigits("7fFf") == 0x7FFFu);
}

TEST(NarrowAsciiTest, AsciiKept_BeyondAsciiRefused) {
    EXPECT_EQ(NarrowAscii(u""), std::string());
    EXPECT_EQ(NarrowAscii(u"{Ab-9}\x7F"), std::string("{Ab-9}\x7F"));
    EXPECT_EQ(NarrowAscii(std::u16string_view(u"a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(NarrowAscii(u"caf\u00E9"), std::nullopt);
    // 0xD800 is a lone surrogate.
    EXPECT_EQ(NarrowAscii(u"\xD800"), std::nullopt);
}

TEST(EqualsIgnoringAsciiCaseTest, OnlyAsciiLettersFold) {
    EXPECT_TRUE(EqualsIgnoringAsciiCase("Dormane", "DORMANE"));
    EXPECT_TRUE(EqualsIgnoringAsciiCase("", ""));
    EXPECT_TRUE(EqualsIgnoringAsciiCase("[a-z]{}", "[A-Z]{}"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("dormane", "dormane "));
    // '@' is 0x40 and '`' is 0x60. They differ by bit 0x20, just as the two cases of a letter do,
    // so a fold that flips this bit without a check for letters would call them equal.
    EXPECT_FALSE(EqualsIgnoringAsciiCase("@", "`"));
    // Bytes beyond ASCII are not letters here: "\xE9" and "\xC9" differ.
    EXPECT_FALSE(EqualsIgnoringAsciiCase("caf\xE9", "CAF\xC9"));
    static_assert(EqualsIgnoringAsciiCase("dc", "DC"));
}

}  // namespace
