/*
 * Checks the conversion between GUID values and their braced text, and the comparison and hashing
 * of the values. One constant, built at compile time by MakeGuid, serves as the reference for the
 * parsing tests. Parsing accepts either letter case but is strict about everything else, while
 * formatting gives upper case, so text survives a round trip exactly only if it was in upper case
 * to begin with.
 */
#include "platform/com/guid.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace {

constexpr GUID kSite = com::MakeGuid("{66230E10-664D-46ec-87D8-8415ED43040C}");

TEST(Guid_Parse, BracedText_ReadsEveryField) {
    EXPECT_EQ(kSite.Data1, 0x66230E10u);
    EXPECT_EQ(kSite.Data2, 0x664D);
    EXPECT_EQ(kSite.Data3, 0x46EC);
    // The last two groups fill Data4 byte by byte in the order written: 87D8 gives 0x87, 0xD8, and
    // then the twelve final digits follow.
    const std::array<std::uint8_t, 8> tail = {0x87, 0xD8, 0x84, 0x15, 0xED, 0x43, 0x04, 0x0C};
    EXPECT_EQ(kSite.Data4, tail);
}

TEST(Guid_Parse, EitherLetterCase_GivesTheSameId) {
    const char* const texts[] = {
        "{66230E10-664D-46EC-87D8-8415ED43040C}",
        "{66230e10-664d-46ec-87d8-8415ed43040c}",
        "{66230E10-664D-46ec-87D8-8415ED43040C}",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const std::optional<GUID> g = com::ParseGuid(text);
        ASSERT_TRUE(g);
        EXPECT_EQ(*g, kSite);
    }
}

TEST(Guid_Format, Parsed_RoundTripsInUpperCase) {
    const char* const texts[] = {
        "{00000000-0000-0000-0000-000000000000}",
        "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}",
        "{790A1598-EB83-4D44-AFBC-F57B81900FC3}",
        "{0B855CE7-ABA7-4886-A66B-A81A97098B42}",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const std::optional<GUID> g = com::ParseGuid(text);
        ASSERT_TRUE(g);
        EXPECT_EQ(com::FormatGuid(*g), text);
        // 38 is the full text length: 32 digits, 4 hyphens and 2 braces. Copying char by char into
        // UTF-16 is enough because the text is plain ASCII.
        EXPECT_EQ(com::FormatGuidUtf16(*g), std::u16string(text, text + 38));
    }
    EXPECT_EQ(com::FormatGuid(kSite), "{66230E10-664D-46EC-87D8-8415ED43040C}");
}

TEST(Guid_Parse, BadTexts_AreRefused) {
    // Several entries, among them both with a wrong hyphen, are still 38 characters long, so a
    // check of the length alone would let them through.
    const char* const texts[] = {
        "",
        "66230E10-664D-46EC-87D8-8415ED43040C",     // no braces
        "{66230E10-664D-46EC-87D8-8415ED43040C",    // no closing brace
        "(66230E10-664D-46EC-87D8-8415ED43040C)",   // wrong brackets
        "{66230E10664D-46EC-87D8-8415ED43040C0}",   // hyphen missing
        "{66230E10-664D-46EC-87D88415ED43040C-}",   // hyphen misplaced
        "{66230E1G-664D-46EC-87D8-8415ED43040C}",   // not hexadecimal
        "{66230E10-664D-46EC-87D8-8415ED43040 }",   // blank inside
        "{66230E10-664D-46EC-87D8-8415ED43040C}x",  // trailing character
        " {66230E10-664D-46EC-87D8-8415ED43040C}",  // leading blank
        "{66230E10-664D-46EC-87D8-8415ED43040C0}",  // one digit too many
        "{+6230E10-664D-46EC-87D8-8415ED43040C}",   // sign is no digit
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(com::ParseGuid(std::string_view(text)));
    }
}

TEST(Guid_Parse, Utf16Text_AcceptsAsciiAndRefusesOthers) {
    EXPECT_EQ(com::ParseGuid(u"{66230e10-664d-46ec-87d8-8415ed43040c}"), kSite);
    // The length is right, so the last character alone must cause the refusal. U+0663 has the low
    // byte 0x63, which is the letter c, so narrowing it to 8 bits before the check would make this
    // text valid.
    EXPECT_FALSE(com::ParseGuid(u"{66230E10-664D-46EC-87D8-8415ED43040\u0663}"));
}

TEST(Guid_Compare, EqualityOrderAndHash) {
    const GUID a = com::MakeGuid("{00000001-0000-0000-0000-000000000000}");
    const GUID b = com::MakeGuid("{00000002-0000-0000-0000-000000000000}");
    EXPECT_NE(a, b);
    EXPECT_LT(a, b);
    EXPECT_EQ(GUID_NULL, GUID{});
    // The second a equals the first and hashes alike, so three entries leave two elements.
    std::unordered_set<GUID> set = {a, b, a};
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
