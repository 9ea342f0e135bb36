// The gating builder's rules without a display.

#include "console/tools/gating_builder_presenter.h"

#include <gtest/gtest.h>

namespace tools {
namespace {

using P = GatingBuilderPresenter;

// The top of the list depends on the group: groups 1 and 4 stop at the unit's input count, while
// group 5 on the same four-input unit runs to 8. "All" adds one entry, hence the sizes 5 and 9.
TEST(GatingBuilderPresenterTest, MaximumItemsByGroupKindAndTheirSelection) {
    EXPECT_EQ(P::MaxMicsItems(1, 4), (QStringList{"All", "1", "2", "3", "4"}));
    EXPECT_EQ(P::MaxMicsItems(4, 4).size(), 5);
    EXPECT_EQ(P::MaxMicsItems(5, 4), (QStringList{"All", "1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(P::MaxMicsItems(8, 8).size(), 9);

    struct Case {
        int group, inputs, maxMics;
        std::optional<int> item;
    };

    // "All" takes index 0, so a stored maximum is also its own index: 4 selects item 4. A value
    // past the end of the list, such as 9 for group 5, or a negative one selects nothing.
    const Case cases[] = {
        {1, 4, 0, 0},
        {1, 4, 4, 4},
        {1, 4, 8, std::nullopt},  // more than the unit's inputs: nothing selected
        {5, 4, 8, 8},
        {5, 4, 9, std::nullopt},
        {2, 8, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(P::MaxMicsItem(c.group, c.inputs, c.maxMics), c.item)
            << c.group << '/' << c.inputs << '/' << c.maxMics;
    }
}

TEST(GatingBuilderPresenterTest, LastMicListHoldsTheGroupsInputsBetweenOffAndLastOn) {
    // An input's number is its position counted from 1, so group 2 holds inputs 2 and 5. Both lack
    // a name and are listed by number.
    const std::vector<TMixerSelect> inputs = {
        {1, "Lectern"}, {2, ""}, {0, "Spare"}, {6, "Chair"}, {2, ""}, {1, ""}};
    const auto group2 = P::LastMicEntries(2, inputs);
    std::vector<std::pair<std::string, int>> seen;
    for (const auto& entry : group2) {
        seen.emplace_back(entry.text.toStdString(), entry.value);
    }
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::string, int>>{
                  {"Off", 0}, {"Input 2", 2}, {"Input 5", 5}, {"Last on", 255}}));
    // The result is an index into the entries, not the stored value: input 5 sits at index 2,
    // after "Off" and "Input 2".
    EXPECT_EQ(P::LastMicItem(group2, 5), 2);
    EXPECT_EQ(P::LastMicItem(group2, 255), 3);
    EXPECT_EQ(P::LastMicItem(group2, 3), std::nullopt) << "input 3 is not in the group";

    const auto group1 = P::LastMicEntries(1, inputs);
    ASSERT_EQ(group1.size(), 4u);
    EXPECT_EQ(group1[1].text, QStringLiteral("Lectern"));
    EXPECT_EQ(group1[2].text, QStringLiteral("Input 6"));
    EXPECT_EQ(P::LastMicEntries(0, inputs).size(), 3u) << "None is no group of its own list";
    EXPECT_EQ(P::LastMicEntries(7, inputs).size(), 2u);
}

TEST(GatingBuilderPresenterTest, EnablingInAndOutOfPresetMode) {
    EXPECT_TRUE(P::GroupControlsEnabled(false, false));
    EXPECT_TRUE(P::GroupControlsEnabled(true, true));
    EXPECT_FALSE(P::GroupControlsEnabled(true, false));

    struct Case {
        bool none, presetMode, presetOpen, included, enabled;
    };

    // The none flag wins over everything, as the last row shows with an included group. Inclusion
    // counts only while a preset is open.
    const Case cases[] = {
        {false, false, false, false, true},
        {true, false, false, true, false},
        {false, true, true, false, false},
        {false, true, true, true, true},
        {false, true, false, false, true},  // preset mode without a preset being edited
        {true, true, true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(P::GroupButtonsEnabled(c.none, c.presetMode, c.presetOpen, c.included), c.enabled)
            << c.none << c.presetMode << c.presetOpen << c.included;
    }
}

TEST(GatingBuilderPresenterTest, RowLayoutWithTheSpacing) {
    // With spacing 6 the name starts at 6 + 18 + 6 = 30, and the none box at 286 + 3 * 6 = 304.
    // Group buttons are 18 apart, but the fifth adds one more spacing, going from x 418 to 442.
    const P::RowLayout row = P::ArrangeRow(6);
    EXPECT_EQ(row.led, QRect(6, 6, 18, 18));
    EXPECT_EQ(row.name, QRect(30, 6, 150, 18));
    EXPECT_EQ(row.configure, QRect(186, 6, 100, 18));
    EXPECT_EQ(row.none, QRect(304, 6, 18, 18));
    EXPECT_EQ(row.groups[0].x(), 322 + 18 + 24);
    EXPECT_EQ(row.groups[3].x(), 322 + 72 + 24);
    EXPECT_EQ(row.groups[4].x(), 322 + 90 + 30) << "the global groups stand apart";
    EXPECT_EQ(row.groups[7].x(), 322 + 144 + 30);
    EXPECT_EQ(row.height, 30);
    EXPECT_EQ(P::ArrangeRow(0).height, 18);
}

}  // namespace
}  // namespace tools
