/*
 * Checks the rectangles ArrangeFields computes for fields and labels from visibility, font and
 * combo heights, kinds and margins. The tests start from AllShown, change an input where needed
 * and compare with fixed numbers or with the plain layout. Fields from 6 onward are the arguments,
 * so kinds[0] and textWidths[0] belong to field 6.
 */
#include "console/cmdedit/arrange_fields.h"

#include <gtest/gtest.h>

namespace cmdedit {
namespace {

FieldLayoutInput AllShown() {
    FieldLayoutInput input;
    input.visible.fill(true);
    input.fontHeight = 13;
    input.comboHeight = 22;
    return input;
}

TEST(ArrangeFieldsTest, Defaults_FieldsInARowWithTheirLabelsAbove) {
    const FieldLayout layout = ArrangeFields(AllShown());
    EXPECT_EQ(layout.fields[0], QRect(0, 5, 80, 17));
    // Each left is the one before plus its width and a gap of 2: 80 + 120 + 2 = 202, 202 + 50 + 2
    // = 254. Field 0 has no gap after it.
    const int lefts[] = {80, 202, 254, 356, 408, 460, 552, 644, 736, 828};
    const int widths[] = {120, 50, 100, 50, 50, 90, 90, 90, 90, 90};
    for (int p = 1; p < kFieldCount; ++p) {
        EXPECT_EQ(layout.fields[p], QRect(lefts[p - 1], 0, widths[p - 1], 22)) << p;
        EXPECT_EQ(layout.labels[p], QRect(lefts[p - 1], 0 - 2 - 17 + 2, widths[p - 1], 17)) << p;
    }
}

TEST(ArrangeFieldsTest, HiddenChannel_GroupMovesBesideTheCommand) {
    FieldLayoutInput input = AllShown();
    input.visible[4] = false;
    // Field 5 takes the place of the hidden one: 254 + 100 + 2.
    EXPECT_EQ(ArrangeFields(input).fields[5].left(), 356);
}

TEST(ArrangeFieldsTest, ArgumentWidthByKind) {
    FieldLayoutInput input = AllShown();
    input.kinds[0] = etStatic;
    EXPECT_EQ(ArrangeFields(input).fields[6].width(), 16 * 13 * 2 / 3);
    EXPECT_EQ(ArrangeFields(input).fields[6].width(), 138);
    input.kinds[0] = etText;
    input.textWidths[0] = 70;
    EXPECT_EQ(ArrangeFields(input).fields[6].width(), 70);
    EXPECT_EQ(ArrangeFields(input).fields[7].left(), 460 + 70 + 2);
    EXPECT_EQ(ArrangeFields(input).labels[6].width(), 90) << "labels of arguments: WidthArgument";
}

TEST(ArrangeFieldsTest, Margins_MoveEverything) {
    FieldLayoutInput input = AllShown();
    input.settings.marginLeft = 20;
    input.settings.marginTop = 10;
    const FieldLayout moved = ArrangeFields(input);
    const FieldLayout plain = ArrangeFields(AllShown());
    for (int p = 0; p < kFieldCount; ++p) {
        EXPECT_EQ(moved.fields[p], plain.fields[p].translated(20, 10)) << p;
        if (p > 0) {
            EXPECT_EQ(moved.labels[p], plain.labels[p].translated(20, 10)) << p;
        }
    }
}

TEST(ArrangeFieldsTest, NoVisibleFieldBefore_KeepsItsPlace) {
    FieldLayoutInput input = AllShown();
    input.visible.fill(false);
    input.current[2] = QRect(300, 40, 10, 10);
    // Only the position is kept; the size is the usual 50 by 22.
    EXPECT_EQ(ArrangeFields(input).fields[2], QRect(300, 40, 50, 22));
}

}  // namespace
}  // namespace cmdedit
