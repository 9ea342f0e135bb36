/*
 * Checks the group table: how many channels each group has on each unit type, and how the lookups
 * treat unknown or out-of-range input. The counts come from a literal table, while the second test
 * expands some of the stored channel lists, so both the number and the text behind it are covered.
 */
#include "dictionary/group_table.h"

#include <gtest/gtest.h>

#include <string>

#include "dictionary/range_list.h"

namespace dict {
namespace {

TEST(GroupTable_ChannelCounts, CountedByExpansionWithTheWildcard) {
    struct Case {
        std::u16string_view letter;
        // Indexed by unit type, 0 to 10. A zero means that the group has no channels there.
        std::array<std::int32_t, 11> counts;
    };

    // clang-format off
    const Case cases[] = {
        {u"I", {13, 0, 9, 13, 3, 9, 13, 13, 13, 13, 13}},
        {u"O", {13, 0, 10, 13, 3, 10, 0, 14, 13, 9, 9}},
        {u"M", {9, 0, 5, 9, 0, 5, 9, 9, 9, 9, 9}},
        {u"G", {11, 0, 11, 11, 3, 11, 11, 11, 11, 11, 11}},
        {u"P", {9, 0, 5, 9, 5, 5, 9, 9, 9, 9, 9}},
        {u"E", {8, 0, 4, 18, 18, 18, 18, 18, 18, 18, 18}},
        {u"L", {5, 0, 5, 5, 3, 5, 5, 5, 5, 5, 5}},
        {u"A", {12, 0, 12, 8, 8, 8, 8, 8, 8, 8, 8}},
        {u"U", {1, 1, 1, 3, 3, 3, 3, 3, 3, 3, 3}},
        {u"Y", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {u"X", {1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {u"F", {0, 0, 0, 5, 0, 5, 5, 5, 5, 5, 5}},
        {u"B", {0, 0, 0, 4, 0, 4, 4, 4, 4, 4, 4}},
        {u"W", {13, 0, 13, 0, 0, 0, 0, 0, 0, 0, 0}},
        {u"S", {32, 0, 32, 32, 32, 32, 32, 32, 32, 32, 32}},
        {u"C", {255, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
        {u"T", {0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 0}},
        {u"R", {0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 0}},
        {u"V", {5, 0, 5, 0, 1, 1, 0, 1, 0, 1, 0}},
        {u"J", {0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 5}},
        {u"H", {0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4}},
        {u"128", {0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3}},
        {u"K", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {u"Z", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // clang-format on
    ASSERT_EQ(GroupTable().size(), std::size(cases));
    for (std::size_t g = 0; g < std::size(cases); ++g) {
        // Rows are paired by position, so the order of the table is checked too. The letter is
        // asserted first, because counts compared against the wrong group would only produce
        // misleading failures.
        const GroupRecord& group = GroupTable()[g];
        ASSERT_EQ(group.Letter, cases[g].letter) << g;
        for (std::size_t t = 0; t < 11; ++t) {
            EXPECT_EQ(group.ChannelCounts[t], cases[g].counts[t])
                << std::string(group.Letter.begin(), group.Letter.end()) << " on " << t;
        }
    }
}

TEST(GroupTable_Lookups, ByLetterAndUnitType) {
    // A group name may have several characters and is matched as a whole, without regard to case:
    // "m" finds M.
    ASSERT_NE(FindGroupByName(u"128"), nullptr);
    EXPECT_EQ(FindGroupByName(u"128")->Description, u"Multi-Channel");
    ASSERT_NE(FindGroupByName(u"m"), nullptr);
    EXPECT_EQ(FindGroupByName(u"m")->Description, u"Mic Input");
    EXPECT_EQ(FindGroupByName(u""), nullptr);
    EXPECT_EQ(FindGroupByName(u"Q"), nullptr);
    // An existing group without channels gives a lone comma, which expands to zero members and
    // agrees with the 0 for O on unit type 6 above.
    EXPECT_EQ(GroupChannelList(FindGroupByName(u"O"), 6), u",");
    EXPECT_EQ(ExpandRangeList(GroupChannelList(FindGroupByName(u"O"), 6)).count, 0u);
    EXPECT_EQ(ExpandRangeList(GroupChannelList(FindGroupByName(u"E"), 3)).text,
              u"I,J,K,L,M,N,O,P,Q,R,S,T,U,V,W,X,Y,Z");
    // A unit type outside 0 to 10 or a null group gives an empty text, so a failed lookup can be
    // passed straight on.
    EXPECT_EQ(GroupChannelList(FindGroupByName(u"K"), 11), u"");
    EXPECT_EQ(GroupChannelList(FindGroupByName(u"I"), -1), u"");
    EXPECT_EQ(GroupChannelList(nullptr, 3), u"");
    EXPECT_TRUE(GroupHasWildCard(FindGroupByName(u"J")));
    EXPECT_FALSE(GroupHasWildCard(FindGroupByName(u"H")));
    EXPECT_FALSE(GroupHasWildCard(nullptr));
}

}  // namespace
}  // namespace dict
