/*
 * Checks the helpers that carry text between UTF-16 strings and fixed character fields, and those
 * for hex text and timestamps. Text too long for a field is cut with the last place kept for the
 * terminator, and the setters also tell whether the stored text changed. The field tests reuse one
 * buffer, so their steps depend on order.
 */
#include "service/codec/text_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

TEST(TextFields, CopyToBstr_TakesTheFirstCharacters) {
    std::u16string out = u"old";
    EXPECT_TRUE(CopyWideToBstr(out, u"Output 3", -1));
    EXPECT_EQ(out, u"Output 3");
    // A limit of -1 takes the whole text, while a limit above the length, such as 40 below, does
    // not read past the end.
    EXPECT_TRUE(CopyWideToBstr(out, u"Output 3", 3));
    EXPECT_EQ(out, u"Out");
    EXPECT_TRUE(CopyWideToBstr(out, u"Out", 40));
    EXPECT_EQ(out, u"Out");
    EXPECT_TRUE(CopyWideToBstr(out, nullptr, 5));
    EXPECT_EQ(out, u"");
    EXPECT_TRUE(CopyAnsiToBstr(out, "\x93Room\x80", -1));
    EXPECT_EQ(out, u"\u201CRoom\u0080");
    EXPECT_TRUE(CopyAnsiToBstr(out, nullptr, -1));
    EXPECT_EQ(out, u"");
}

TEST(TextFields, CopyBstrToWide_KeepsRoomForTheTerminator) {
    std::array<char16_t, 17> field{};
    ASSERT_TRUE(CopyBstrToWide(field.data(), field.size(), u"Speaker1"));
    EXPECT_EQ(std::u16string(field.data()), u"Speaker1");
    // Twenty characters into 17 places: 16 are kept, A to P, and the terminator takes the last.
    ASSERT_TRUE(CopyBstrToWide(field.data(), field.size(), u"ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(std::u16string(field.data()), u"ABCDEFGHIJKLMNOP");
    ASSERT_TRUE(CopyBstrToWide(field.data(), field.size(), u""));
    EXPECT_EQ(field[0], 0);
    EXPECT_FALSE(CopyBstrToWide(nullptr, 17, u"x"));
    EXPECT_FALSE(CopyBstrToWide(field.data(), 0, u"x"));
}

TEST(TextFields, CopyBstrToAnsi_ConvertsByTheCodePage) {
    std::array<char, 8> field{};
    // U+2122 has a byte in the code page, 0x99; U+0113 has none and becomes a question mark.
    ASSERT_TRUE(CopyBstrToAnsi(field.data(), field.size(), u"\u2122\u0113ab"));
    EXPECT_EQ(std::string(field.data()), "\x99?ab");
    ASSERT_TRUE(CopyBstrToAnsi(field.data(), field.size(), u"0123456789"));
    EXPECT_EQ(std::string(field.data()), "0123456");
    EXPECT_FALSE(CopyBstrToAnsi(nullptr, 8, u"x"));
}

TEST(TextFields, FieldSetters_ReportWhetherTheFieldChanged) {
    std::array<char16_t, 17> wide{};
    EXPECT_EQ(SetWideFieldFromBstr(wide.data(), wide.size(), u"Lectern"), 1);
    EXPECT_EQ(SetWideFieldFromBstr(wide.data(), wide.size(), u"Lectern"), 0);
    // The new text is a prefix of the old one, so comparing only its own six characters would miss
    // the change.
    EXPECT_EQ(SetWideFieldFromBstr(wide.data(), wide.size(), u"Lecter"), 1);
    EXPECT_EQ(std::u16string(wide.data()), u"Lecter");
    // A text longer than the field is stored cut, and the same long text again changes nothing.
    EXPECT_EQ(SetWideFieldFromBstr(wide.data(), wide.size(), u"ABCDEFGHIJKLMNOPQRST"), 1);
    EXPECT_EQ(std::u16string(wide.data()), u"ABCDEFGHIJKLMNOP");
    EXPECT_EQ(SetWideFieldFromBstr(wide.data(), wide.size(), u"ABCDEFGHIJKLMNOPXYZ"), 0);
    EXPECT_EQ(SetWideFieldFromBstr(nullptr, 17, u"x"), 0);

    std::array<char, 5> ansi{};
    EXPECT_EQ(SetAnsiFieldFromBstr(ansi.data(), ansi.size(), u"1234"), 1);
    EXPECT_EQ(SetAnsiFieldFromBstr(ansi.data(), ansi.size(), u"1234"), 0);
    // Cut to four characters this equals the stored "1234", hence no change.
    EXPECT_EQ(SetAnsiFieldFromBstr(ansi.data(), ansi.size(), u"12345"), 0);
    EXPECT_EQ(SetAnsiFieldFromBstr(ansi.data(), ansi.size(), u""), 1);
    EXPECT_EQ(ansi[0], '\0');
}

TEST(TextFields, HexText) {
    EXPECT_EQ(HexDigitValue('0'), 0);
    EXPECT_EQ(HexDigitValue('9'), 9);
    EXPECT_EQ(HexDigitValue('a'), 10);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('g'), 0);
    EXPECT_EQ(ParseHexText("1aF", 3), 431u);
    EXPECT_EQ(ParseHexText("1aF", 2), 0x1Au);
    EXPECT_EQ(ParseHexText("1z", 2), 0x10u);
    // The literal is split because \034 would be read as one octal escape. Parsing stops at the
    // NUL although the length is 5.
    EXPECT_EQ(ParseHexText("12\0"
                           "34",
                           5),
              0x12u);
    EXPECT_EQ(ParseHexText("FFFFFFFF", 8), 0xFFFFFFFFu);
    EXPECT_EQ(ParseHexText(nullptr, 4), 0u);
}

TEST(TextFields, FormatTimestamp_PadsEveryField) {
    {
        test::ScopedEnv utc("TZ", "UTC");
        tzset();
        EXPECT_EQ(FormatTimestamp(1236434709), "03/07/2009 14:05:09");
        EXPECT_EQ(FormatTimestamp(0), "01/01/1970 00:00:00");
    }
    // The C library keeps the zone it read last, so it must read TZ again after the scope ends.
    tzset();
}

}  // namespace
