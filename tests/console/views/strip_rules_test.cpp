// The strips' pure rules: which channels bind, the positions of the switches, the reference
// list, the meter and Dialer rules, the Filter lamp, "Apply to all" and names.

#include "console/views/strip_rules.h"

#include <gtest/gtest.h>

namespace views {
namespace {

// Binding depends on the pair of unit type and group, not on either alone: grp_O binds on 50 but
// not on 53, and 51 takes grp_F but refuses grp_TELCOTX.
TEST(StripRules, BindingTableByUnitTypeAndGroup) {
    struct Case {
        int unitType;
        eGroup group;
        bool binds;
    };

    const Case cases[] = {
        {50, grp_O, true},
        {50, grp_TELCORX, true},
        {51, grp_TELCOTX, false},
        {51, grp_F, true},
        {52, grp_M, false},
        {52, grp_L, true},
        {52, grp_TELCOTX, true},
        {53, grp_O, false},
        {53, grp_M, true},
        {54, grp_TELCORX, true},
        {55, grp_P, true},
        {55, grp_TELCORX, false},
        {50, grp_E, false},
        {50, grp_UNKNOWN, false},
        {56, grp_O, false},
    };
    for (const Case& c : cases) {
        // All rows share this one assertion, so the streamed type and group tell which row failed.
        EXPECT_EQ(BindsChannel(c.unitType, c.group), c.binds) << c.unitType << " " << c.group;
    }
}

TEST(StripRules, RolesByGroup) {
    EXPECT_EQ(RoleOfGroup(grp_M), srSource);
    EXPECT_EQ(RoleOfGroup(grp_L), srSource);
    EXPECT_EQ(RoleOfGroup(grp_TELCORX), srSource);
    EXPECT_EQ(RoleOfGroup(grp_P), srBoth);
    EXPECT_EQ(RoleOfGroup(grp_F), srBoth);
    EXPECT_EQ(RoleOfGroup(grp_O), srDestination);
    EXPECT_EQ(RoleOfGroup(grp_TELCOTX), srDestination);
}

TEST(StripRules, CoarseGainPositionsAndPreGainScale) {
    // The steps are 7 apart except around 41 and 50, so a gain cannot be computed as position
    // times 7: position 6 would give 42 instead of 41.
    const int gains[] = {0, 7, 14, 21, 28, 35, 41, 50, 56};
    for (int position = 0; position < 9; ++position) {
        EXPECT_EQ(CoarseGainOfPosition(position), gains[position]);
        EXPECT_EQ(CoarseGainPosition(gains[position]), position);
        const auto scale = PreGainScale(gains[position]);
        // ASSERT ends the test here on an empty result, because the next lines dereference it.
        ASSERT_TRUE(scale);
        // The scale keeps a width of 50 and shifts down by the coarse gain: a gain of 14 gives -44
        // to 6.
        EXPECT_EQ(scale->first, -30 - gains[position]);
        EXPECT_EQ(scale->second, 20 - gains[position]);
    }
    // A gain outside the table falls back to position 0, which looks the same as a real gain of 0.
    // PreGainScale returns empty instead, so only it reveals the mismatch.
    EXPECT_EQ(CoarseGainPosition(40), 0);
    EXPECT_FALSE(PreGainScale(40));
    EXPECT_EQ(*PreGainScale(41), std::make_pair(-71.0, -21.0));
    EXPECT_EQ(CoarseGainOfPosition(9), 0);
}

TEST(StripRules, BoostPositionsAndDialToneSteps) {
    EXPECT_EQ(BoostLevelOfPosition(3), 9);
    EXPECT_EQ(BoostPosition(9), 3);
    EXPECT_EQ(BoostPosition(12), 4);
    EXPECT_EQ(BoostPosition(5), 0) << "a level outside the table shows position 0";
    // Ties go to the even step, so 2.5 gives 2 while 3.5 gives 4. std::round would give 3 for the
    // first and fail here.
    EXPECT_EQ(DialToneStep(2.5), 2);
    EXPECT_EQ(DialToneStep(3.5), 4);
    EXPECT_EQ(DialToneStep(-2.5), -2);
    EXPECT_EQ(DialToneStep(1.4), 1);
}

TEST(StripRules, ReferenceListItemsAndPairs) {
    // Items count from 0 and run through the outputs, then grp_A, then grp_V, while channels count
    // from 1. Item 16 is past 12 + 4 entries, so it is grp_V channel 1.
    const ReferenceCounts jyr{12, 4, 4};
    EXPECT_EQ(jyr.Items(), 20);
    EXPECT_EQ(ReferenceOfItem(jyr, 0), std::make_pair(grp_O, short{1}));
    EXPECT_EQ(ReferenceOfItem(jyr, 12), std::make_pair(grp_A, short{1}));
    EXPECT_EQ(ReferenceOfItem(jyr, 16), std::make_pair(grp_V, short{1}));
    EXPECT_EQ(ReferenceOfItem(jyr, 19), std::make_pair(grp_V, short{4}));
    EXPECT_FALSE(ReferenceOfItem(jyr, 20));
    EXPECT_FALSE(ReferenceOfItem(jyr, -1));

    // Other counts move the group boundaries: grp_V now starts at item 4 + 2 = 6.
    const ReferenceCounts small{4, 2, 2};
    EXPECT_EQ(ReferenceOfItem(small, 6), std::make_pair(grp_V, short{1}));

    struct Case {
        eGroup group;
        int channel;
        int item;
    };

    // The reverse mapping adds the counts of the earlier groups to channel - 1, so grp_V 2 gives 4
    // + 2 + 1 = 7. The last four rows have a channel out of range or a group not in the list; they
    // yield 0, which is also the item of grp_O 1.
    const Case cases[] = {
        {grp_O, 3, 2},
        {grp_A, 2, 5},
        {grp_V, 2, 7},
        {grp_O, 5, 0},
        {grp_V, 3, 0},
        {grp_M, 1, 0},
        {grp_O, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ItemOfReference(small, c.group, c.channel), c.item)
            << c.group << "," << c.channel;
    }
    EXPECT_EQ(ReferenceFallbackName(grp_O, 3), "Output 3");
    EXPECT_EQ(ReferenceFallbackName(grp_A, 2), "Expansion Bus Ref 2");
    EXPECT_EQ(ReferenceFallbackName(grp_V, 1), "Virtual Ref 1");
}

TEST(StripRules, MeterAndDialerRules) {
    // Both flags and mtConfig are needed together; each line below breaks just one of the three.
    EXPECT_TRUE(MetersLive(true, true, mtConfig));
    EXPECT_FALSE(MetersLive(false, true, mtConfig));
    EXPECT_FALSE(MetersLive(true, false, mtConfig));
    EXPECT_FALSE(MetersLive(true, true, mtMacro));
    EXPECT_FALSE(MetersLive(true, true, mtPreset));
    EXPECT_FALSE(MetersLive(true, true, mtDebug));
    EXPECT_TRUE(DialerEnabled(mtConfig, true, false));
    EXPECT_FALSE(DialerEnabled(mtConfig, false, false));
    EXPECT_FALSE(DialerEnabled(mtMacro, true, false));
    EXPECT_FALSE(DialerEnabled(mtConfig, true, true)) << "never as a library object";
}

TEST(StripRules, FilterLampNeedsATypeAndTheSelection) {
    std::vector<FilterState> filters(15);
    EXPECT_FALSE(FilterLampLit(filters));
    // Entry 11 gets a type without the selection, then the selection without a type, and only then
    // both, so neither half can light the lamp alone.
    filters[11] = {3, false};
    EXPECT_FALSE(FilterLampLit(filters));
    filters[11] = {0, true};
    EXPECT_FALSE(FilterLampLit(filters));
    filters[11] = {3, true};
    EXPECT_TRUE(FilterLampLit(filters));
}

TEST(StripRules, ApplyToAllTargetsSkipTheOwnChannel) {
    // Line input 10 of a unit with eight microphones and four line inputs.
    EXPECT_EQ(ApplyToAllTargets({9, 12}, 10), (std::vector<int>{9, 11, 12}));
    EXPECT_EQ(ApplyToAllTargets({1, 1}, 1), std::vector<int>{});
    EXPECT_TRUE(OffersApplyToAll(grp_L));
    EXPECT_FALSE(OffersApplyToAll(grp_TELCORX));
    EXPECT_FALSE(OffersApplyToAll(grp_TELCOTX));
}

TEST(StripRules, NamesWithSeparatorsAreRefused) {
    EXPECT_TRUE(IsValidChannelName("Lectern"));
    // An empty name is accepted; only the separator characters cause a refusal.
    EXPECT_TRUE(IsValidChannelName(""));
    EXPECT_FALSE(IsValidChannelName("Lec|tern"));
    EXPECT_FALSE(IsValidChannelName("^"));
}

TEST(StripRules, DestinationInclusionNeedsAnIncludedRoutedRow) {
    EXPECT_FALSE(DestinationIncluded({}));
    // No single row meets both conditions: the first has a usable value but is not included, the
    // others are included but hold 0 and 6, which do not count as routed.
    EXPECT_FALSE(DestinationIncluded({{false, 1}, {true, 0}, {true, 6}}));
    // One qualifying row is enough, and the row with 0 does not veto it.
    EXPECT_TRUE(DestinationIncluded({{true, 0}, {true, 4}}));
    EXPECT_TRUE(DestinationIncluded({{true, 1}}));
}

}  // namespace
}  // namespace views
