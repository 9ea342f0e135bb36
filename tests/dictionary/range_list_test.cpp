/*
 * Checks the text helpers that the dictionary's lists are built on. Number parsing comes first,
 * since ranges need it, followed by expansion into single members, display formatting, merging,
 * and the lookups on lists held in a variant. The tables concentrate on input that is refused or
 * yields nothing, because callers tell those cases by an empty optional, a count of zero or an
 * index of -1.
 */
#include "dictionary/range_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dictionary/variant_list.h"

namespace dict {
namespace {

TEST(TextToInteger_Table, ReadsSignsAndBlanksAndRefusesLettersAndPunctuation) {
    struct Case {
        std::u16string_view text;
        std::optional<std::int32_t> value;
    };

    // Leading blanks are skipped and a later blank ends the number, so "3 4" reads as 3. Any other
    // foreign character refuses the whole text. The smallest value is written as a subtraction
    // because 2147483648 does not fit in a 32-bit int before the minus sign is applied.
    const Case cases[] = {
        {u"12", 12},
        {u"-65", -65},
        {u"+7", 7},
        {u"  42", 42},
        {u"3 4", 3},
        {u"0A", std::nullopt},
        {u"3FC", std::nullopt},
        {u"*", std::nullopt},
        {u"1.5", std::nullopt},
        {u"1,2", std::nullopt},
        {u"1|2", std::nullopt},
        {u"{1}", std::nullopt},
        {u"2147483647", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        // Beyond 32 bits the text names no integer at all, rather than some other number.
        {u"2147483648", std::nullopt},
        {u"-2147483649", std::nullopt},
        {u"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextToInteger(c.text), c.value) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(TextToFloat_Table, TakesOneOrTwoIntegerParts) {
    struct Case {
        std::u16string_view text;
        std::optional<double> value;
    };

    // Exponents and a second point are refused. The part before the point obeys the integer limit,
    // so "2147483648.0" names no number even though a double could hold it.
    const Case cases[] = {
        {u"20", 20.0},
        {u"-65.0", -65.0},
        {u"0.5", 0.5},
        {u" 3.25", 3.25},
        {u"", std::nullopt},
        {u"1.2.3", std::nullopt},
        {u"1.5A", std::nullopt},
        {u"1e5", std::nullopt},
        {u"2147483648.0", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextToFloat(c.text), c.value) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(ExpandRangeList_Table, ExpandsEveryItemKind) {
    struct Case {
        std::u16string_view list;
        std::u16string_view text;
        std::size_t count;
    };

    // Integer and letter ranges expand member by member: "0|9,A,B,*" gives 10 + 3 = 13. A range
    // with decimal bounds yields only its two bounds. Reversed or mixed ranges and empty items add
    // nothing.
    const Case cases[] = {
        {u"0|9,A,B,*", u"0,1,2,3,4,5,6,7,8,9,A,B,*", 13},
        {u"A|H,*", u"A,B,C,D,E,F,G,H,*", 9},
        {u"-65.0|20.0", u"-65.0,20.0", 2},
        {u"3FC", u"3FC", 1},
        {u"5|3", u"", 0},
        {u"1|x", u"", 0},
        {u"Z|A", u"", 0},
        {u",", u"", 0},
        {u"1,,2", u"1,2", 2},
        {u"2.5", u"2.5", 1},
        {u"1|4,A|F,*", u"1,2,3,4,A,B,C,D,E,F,*", 11},
    };
    for (const Case& c : cases) {
        const ExpandedList expanded = ExpandRangeList(c.list);
        EXPECT_EQ(expanded.text, c.text) << std::string(c.list.begin(), c.list.end());
        EXPECT_EQ(expanded.count, c.count) << std::string(c.list.begin(), c.list.end());
    }
}

TEST(FormatValueRange_Bounds, OneTwoOrNoMembers) {
    EXPECT_EQ(FormatValueRange(1, 1).text, u"1.0");
    // Values are written with one decimal, so 3 becomes 3.0 and -1.25 is shown as -1.2. Equal
    // bounds collapse into one member, and reversed bounds give none.
    EXPECT_EQ(FormatValueRange(-1.25, 3).text, u"-1.2,3.0");
    EXPECT_EQ(FormatValueRange(2, 1).count, 0u);
}

TEST(FormatRangeList_Display, ShowsRangesWithDashes) {
    EXPECT_EQ(FormatRangeList(u"1|12,*"), u"1-12, *");
    EXPECT_EQ(FormatRangeList(u","), u"");
}

TEST(MergeChannelLists_Wildcard, StaysLast) {
    std::u16string target;
    const std::vector<std::u16string> first = SplitList(u"1|12,*");
    // The return value is the size of the merged list, not the number of members added: 12
    // channels and the wildcard make 13.
    EXPECT_EQ(MergeChannelLists(first, target), 13u);
    const std::vector<std::u16string> second = SplitList(u"9|14,*");
    // Channels 9 to 12 and the wildcard are already present, so only 13 and 14 are new, giving 15.
    // They go in before the wildcard, which keeps its place at the end.
    EXPECT_EQ(MergeChannelLists(second, target), 15u);
    EXPECT_EQ(target, u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,*");
}

TEST(ListHelpers_Members, SplitCountAndFind) {
    // Membership is tested on the expanded list, so a range counts with all its members.
    EXPECT_TRUE(ListHasMember(u"1|8,*", u"*"));
    EXPECT_FALSE(ListHasMember(u"1|8,*", u"9"));
    // Runs of blanks count as one separator, and blanks at either end add no token.
    EXPECT_EQ(CountTokens(u"  #10  GAIN 1 ", u" "), 3u);
    // A member must be shorter than the limit: with 3, "AB" stays and "ABC" is dropped.
    EXPECT_EQ(SplitList(u"AB,ABC", 3), std::vector<std::u16string>({u"AB"}));
}

TEST(VariantArray_Lookups, FindByFirstCharacterOrWholeText) {
    com::Variant list;
    // A list without members leaves the variant empty instead of storing an array of length zero.
    EXPECT_EQ(ListToVariantArray(u",", list), 0u);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(ListToVariantArray(u"1|12,*", list), 13u);
    // Positions count from zero, so the 13 members have indexes 0 to 12; anything outside gives an
    // empty text.
    EXPECT_EQ(VariantArrayItem(list, 11), u"12");
    EXPECT_EQ(VariantArrayItem(list, 13), u"");
    EXPECT_EQ(VariantArrayItem(list, -1), u"");
    EXPECT_EQ(VariantArrayFind(list, u"2"), 1);
    EXPECT_EQ(VariantArrayFind(list, u""), -1);
    EXPECT_EQ(VariantArrayIndexOf(list, u"12"), 11);
    EXPECT_EQ(VariantArrayIndexOf(list, u"13"), -1);
    // A variant that holds a plain string is not searched, even when its text equals the one
    // sought.
    EXPECT_EQ(VariantArrayIndexOf(com::Variant(u"12"), u"12"), -1);
    ListToVariantArray(u"A,b", list);
    // The two searches differ on case: VariantArrayIndexOf matches "b" with "B", VariantArrayFind
    // does not.
    EXPECT_EQ(VariantArrayIndexOf(list, u"B"), 1);
    EXPECT_EQ(VariantArrayFind(list, u"B"), -1);
}

}  // namespace
}  // namespace dict
