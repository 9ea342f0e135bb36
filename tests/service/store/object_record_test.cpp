/*
 * Checks three helpers: a translation of command numbers, a test for dialling text and an in-place
 * byte swap of 16-bit characters. The first two run through tables of inputs and expected results,
 * and a failing row prints its input. The swap works on raw byte buffers, which are read back with
 * loads of a fixed byte order, so each check shows directly which units were swapped.
 */
#include "service/store/object_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "service/store/byte_order.h"

namespace {

TEST(TranslateOldCmdID, OlderNumbersToCurrent) {
    struct Case {
        std::uint16_t older;
        std::uint16_t current;
    };

    // Translation must run once per number: 122 becomes 117, and a second pass would turn that
    // into 113. It can't be reversed either, since 112 and 116 both give 112.
    const Case cases[] = {
        {36, 157},  {35, 35},   {37, 37},   {106, 106}, {107, 105}, {110, 108},
        {111, 50},  {112, 112}, {113, 113}, {114, 110}, {115, 115}, {116, 112},
        {117, 113}, {118, 118}, {121, 121}, {122, 117}, {123, 123}, {124, 119},
        {126, 121}, {127, 127}, {128, 123}, {129, 129}, {130, 130}, {131, 126},
        {138, 133}, {139, 139}, {205, 205}, {206, 134}, {207, 135}, {208, 208},
        {211, 211}, {212, 140}, {213, 213}, {20, 20},   {0, 0},     {0xFFFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TranslateOldCmdID(c.older), c.current) << c.older;
    }
}

TEST(IsDialString, DigitsLettersAToDAndSigns) {
    struct Case {
        const char* text;
        bool dial;
    };

    // Empty text passes, and '@', the character just before 'A', tests the lower edge of the
    // letters.
    const Case cases[] = {
        {"", true},
        {"5551234", true},
        {"9,,5551234#", true},
        {"*67ABCD", true},
        {"0123456789", true},
        {"555E", false},
        {"a", false},
        {"555 1234", false},
        {"555-1234", false},
        {"+15551234", false},
        {"D#*,", true},
        {"@", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDialString(std::string_view(c.text)), c.dial) << c.text;
    }
    EXPECT_TRUE(IsDialString(std::u16string_view(u"9,555#")));
    EXPECT_FALSE(IsDialString(std::u16string_view(u"9\u0661")));  // a digit of another script
}

TEST(SwapWideName, StopsAtTheTerminatorAndAfterSeventeen) {
    std::uint8_t name[40];
    for (int i = 0; i < 20; ++i) {
        byte_order::StoreLe16(name + 2 * i, static_cast<std::uint16_t>(0x4100 + i + 1));
    }
    // Copied before the first swap changes name. The zero at byte 6 is unit 3, so units 0 to 2 are
    // swapped and 0x4105 in unit 4 stays.
    std::uint8_t withZero[40];
    std::copy(std::begin(name), std::end(name), withZero);
    byte_order::StoreLe16(withZero + 6, 0);

    SwapWideName(name);
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(byte_order::LoadBe16(name + 2 * i), 0x4100 + i + 1) << i;
    }
    EXPECT_EQ(byte_order::LoadLe16(name + 34), 0x4112);  // the 18th keeps its order

    SwapWideName(withZero);
    EXPECT_EQ(byte_order::LoadBe16(withZero + 4), 0x4103);
    EXPECT_EQ(byte_order::LoadLe16(withZero + 6), 0);
    EXPECT_EQ(byte_order::LoadLe16(withZero + 8), 0x4105);

    // At an odd offset, as names lie in packed records.
    std::uint8_t odd[5] = {0xEE, 0x41, 0x00, 0x00, 0x00};
    SwapWideArray(odd + 1, 2);
    EXPECT_EQ(odd[1], 0x00);
    EXPECT_EQ(odd[2], 0x41);
}

}  // namespace
