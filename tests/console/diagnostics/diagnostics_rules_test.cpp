/*
 * Checks the rules behind the console's pages as plain functions and small value types, with no
 * window, unit or running clock. Most tests put a table of inputs and expected answers through one
 * rule and name the failing case in the message. The sweep and check-run tests follow a sequence
 * instead: the frequency from one step goes into the next, and the run is told the time with each
 * call, so ten seconds of silence take no time to test. Positions, bits and codes checked here are
 * those the pages use when they talk to a unit.
 */
#include <gtest/gtest.h>

#include "console/diagnostics/console_layout.h"
#include "console/diagnostics/gate_layout.h"
#include "console/diagnostics/meter_rules.h"
#include "console/diagnostics/sweep_rules.h"
#include "console/diagnostics/system_check_run.h"

namespace diagnostics {
namespace {

// Unit types 50 to 55 each have a list of their own, and a type outside them gets an empty list
// rather than an error.
TEST(MeterListForTest, CountsAndBlocksPerModel) {
    const struct {
        int type;
        std::size_t count;
    } cases[] = {{50, 22}, {51, 15}, {52, 13}, {53, 14}, {54, 22}, {55, 12}, {56, 0}};

    for (const auto& c : cases) {
        EXPECT_EQ(MeterListFor(c.type).size(), c.count) << "type " << c.type;
    }
    // Tells whether a list offers the output meter. Type 53 has none although its list is nearly
    // as long as that of 51, so the counts alone would not show a mistake here.
    const auto hasOutput = [](const std::vector<MeterEntry>& list) {
        return std::find(list.begin(), list.end(), MeterEntry{grp_O, MT_POSTGAIN}) != list.end();
    };
    EXPECT_FALSE(hasOutput(MeterListFor(53)));
    EXPECT_TRUE(hasOutput(MeterListFor(51)));

    const auto kasdre = MeterListFor(55);
    // The order is part of the rule as well as the length, because a restored meter is found again
    // by its position in this list.
    EXPECT_EQ(kasdre[5], (MeterEntry{grp_M, MT_NONGATED}));
    EXPECT_EQ(kasdre[6], (MeterEntry{grp_M, MT_GATED}));
    EXPECT_EQ(kasdre[7], (MeterEntry{grp_O, MT_POSTGAIN}));
    EXPECT_EQ(MeterListFor(50).back(), (MeterEntry{grp_F, MT_POSTGAIN}));
}

// Ties the two tables together: an entry added to a unit's list without a label of its own would
// appear as "Invalid Meter", and this loop would catch it.
TEST(MeterLabelTest, EveryListedEntryHasItsLabelAndOthersAreInvalid) {
    for (int type = 50; type <= 55; ++type) {
        for (const MeterEntry& entry : MeterListFor(type)) {
            EXPECT_NE(MeterLabel(entry.group, entry.type), "Invalid Meter");
        }
    }
    EXPECT_EQ(MeterLabel(1, 1), "(I) Input Pre Gain");
    EXPECT_EQ(MeterLabel(5, 2), "(P) Compression");
    EXPECT_EQ(MeterLabel(17, 7), "(R) Telco TER");
    EXPECT_EQ(MeterLabel(12, 1), "Invalid Meter");
    EXPECT_EQ(MeterLabel(3, 1), "Invalid Meter");
}

// Looks up where a stored meter stands in the unit's list. Line inputs share the entries of the
// microphones, so both groups answer 0 for the input meter. A meter the list does not offer
// answers -1, which callers must not use as an index.
TEST(MeterRestoreTest, InputMetersOfMicrophonesAndLineInputsSitOnTheInputEntry) {
    const auto list = MeterListFor(51);
    EXPECT_EQ(RestoredTypeIndex(list, grp_M, MT_INPUT), 0);
    EXPECT_EQ(RestoredTypeIndex(list, grp_L, MT_INPUT), 0);
    EXPECT_EQ(RestoredTypeIndex(list, grp_L, MT_AGC), 2);
    EXPECT_EQ(RestoredTypeIndex(list, grp_M, MT_ERL_ERLE), 9);
    EXPECT_EQ(RestoredTypeIndex(list, grp_P, MT_POSTGAIN), 12);
    EXPECT_EQ(RestoredTypeIndex(list, grp_TELCORX, MT_INPUT), -1);
    // Channels of grp_P are shown as letters, 1 as A, while microphones keep their number.
    EXPECT_EQ(MeterChannelText(grp_P, 1), "A");
    EXPECT_EQ(MeterChannelText(grp_M, 12), "12");
}

TEST(ScaleForTest, FirstMatchingRule) {
    // The scale in use before the call, handed back when no rule fits. Its numbers match none of
    // the other expected scales, so a kept scale cannot be mistaken for a computed one.
    const MeterScale kept{-8, -58, false};

    // For input meters the gain moves the scale down and leaves its span of 50 alone: a gain of 35
    // gives 20 - 35 = -15 at the top and -65 at the bottom. A gain of 30 fits no rule and keeps
    // the old scale. Channel 9 shows 20 to -30 even with a gain of 35.
    const struct {
        int group, channel, type, gain;
        MeterScale expected;
    } cases[] = {
        {3, 3, 1, 35, {-15, -65, false}},
        {3, 3, 1, 0, {20, -30, false}},
        {3, 3, 1, 56, {-36, -86, false}},
        {3, 3, 1, 30, kept},
        {3, 9, 1, 35, {20, -30, false}},
        {5, 2, 2, 0, {0, -40, true}},
        {3, 7, 7, 0, {0, -50, false}},
        {17, 7, 7, 0, {0, -50, false}},
        {1, 9, 9, 0, {18, -18, false}},
        {16, 1, 1, 0, {20, -30, false}},
        {17, 1, 2, 0, {20, -30, false}},
    };

    for (const auto& c : cases) {
        EXPECT_EQ(ScaleFor(c.group, c.channel, c.type, c.gain, kept), c.expected)
            << c.group << "/" << c.channel << "/" << c.type << " g " << c.gain;
    }
}

TEST(ConsoleLayoutTest, PlacementOfEverySheetInBothLayouts) {
    const QSize sheet(870, 620);
    const QSize page(501, 401);
    // Integer halves of the space left over: 369 / 2 is 184 across and 219 / 2 is 109 down.
    const int cx = (870 - 501) / 2;
    const int cy = (620 - 401) / 2;

    // The compact layout puts the pages at the left edge and centres three of them down the sheet.
    // positionFirst marks the sheet whose page is placed before it is bound to its unit; only the
    // meter view asks for that.
    const struct {
        Sheet sheet;
        bool positionFirst;
        QPoint normal, minimized;
    } cases[] = {
        {Sheet::MeterView, true, {cx, cy}, {0, 0}},
        {Sheet::GateView, false, {cx, cy}, {0, 0}},
        {Sheet::SignalGenerator, false, {cx, cy}, {0, cy}},
        {Sheet::SystemChecks, false, {cx, cy}, {0, cy}},
        {Sheet::SystemCheckConfig, false, {cx, 0}, {0, cy}},
    };

    // The part in sight is the whole sheet here, so these cases show plain centring.
    const QRect whole(QPoint(0, 0), sheet);
    for (const auto& c : cases) {
        EXPECT_EQ(PositionBeforeBinding(c.sheet), c.positionFirst) << SheetCaption(c.sheet);
        EXPECT_EQ(PagePosition(c.sheet, false, sheet, whole, page), c.normal)
            << SheetCaption(c.sheet);
        EXPECT_EQ(PagePosition(c.sheet, true, sheet, whole, page), c.minimized)
            << SheetCaption(c.sheet);
    }
    // A page wider than its sheet: an odd difference rounds toward zero.
    EXPECT_EQ(PagePosition(
                  Sheet::MeterView, false, QSize(360, 250), QRect(0, 0, 360, 250), QSize(363, 255)),
              QPoint(-1, -2));
    // A gate list taller than its sheet starts at its top, its heading in sight.
    EXPECT_EQ(PagePosition(Sheet::GateView, false, sheet, whole, QSize(501, 700)), QPoint(cx, 0));
    EXPECT_EQ(SheetHelpContext(Sheet::SystemChecks), 65);
    EXPECT_EQ(SheetHelpContext(Sheet::GateView), 20);
}

// On a small screen the console's contents scroll and it shows part of a sheet: a page centred
// across or down is centred in that part, as far as it stays inside its sheet; the other axes
// keep 0, and along an axis where the page is larger than its sheet it is placed as in a sheet
// seen whole.
TEST(ConsoleLayoutTest, APageIsCentredInThePartOfItsSheetInSight) {
    const QSize sheet(1083, 760);

    // The first page has (770 - 641) / 2 = 64. In the right part the offset counts too: 400 + 42 /
    // 2 = 421, still inside the sheet as 421 + 641 is below 1083. Where the part is smaller than
    // the page the result would be negative and becomes 0. The page wider than its sheet is
    // centred on the sheet instead: (1083 - 1100) / 2 rounds to -8.
    const struct {
        const char* seen;
        Sheet sheet;
        QRect part;
        QSize page;
        QPoint at;
    } cases[] = {
        {"the left part", Sheet::SystemChecks, {0, 0, 770, 500}, {641, 598}, {64, 0}},
        {"the right part", Sheet::SystemChecks, {400, 0, 683, 500}, {641, 598}, {421, 0}},
        {"less than the page", Sheet::SystemChecks, {0, 0, 500, 500}, {641, 598}, {0, 0}},
        {"both axes centred", Sheet::SignalGenerator, {0, 0, 770, 500}, {750, 550}, {10, 0}},
        {"a short gate list", Sheet::GateView, {0, 0, 770, 500}, {407, 130}, {181, 185}},
        {"a page wider than its sheet", Sheet::MeterView, {0, 0, 770, 500}, {1100, 700}, {-8, 0}},
    };

    for (const auto& c : cases) {
        EXPECT_EQ(PagePosition(c.sheet, false, sheet, c.part, c.page), c.at) << c.seen;
    }
}

// These are the numbers callers pass to ShowDebugConsole. They count from 1, and a number that
// names no sheet, such as 0 or 9, opens the meter view.
TEST(ConsoleLayoutTest, PageNumbersChooseSheets) {
    const struct {
        int page;
        Sheet sheet;
    } cases[] = {{0, Sheet::MeterView},
                 {1, Sheet::MeterView},
                 {2, Sheet::GateView},
                 {3, Sheet::SignalGenerator},
                 {4, Sheet::SystemChecks},
                 {5, Sheet::SystemCheckConfig},
                 {9, Sheet::MeterView}};

    for (const auto& c : cases) {
        EXPECT_EQ(SheetForPage(c.page), c.sheet) << c.page;
    }
    EXPECT_EQ(ConsoleClientSize(false), QSize(878, 655));
    EXPECT_EQ(ConsoleClientSize(true), QSize(370, 280));
}

TEST(GateLayoutTest, TwoRowsInBothLayouts) {
    const GateLayout normal(false);
    const GateLayout compact(true);
    EXPECT_EQ(normal.PageClientSize(2), QSize(407, 130));
    EXPECT_EQ(compact.PageClientSize(2), QSize(267, 76));
    EXPECT_EQ(normal.GroupBoxTop(), 10);
    EXPECT_EQ(compact.GroupBoxTop(), 0);
    EXPECT_EQ(normal.Row(1), QRect(2, 60, 402, 30));
    EXPECT_EQ(compact.Row(1), QRect(2, 36, 260, 12));
    // The argument is the height of the text, centred in its row: (30 - 13) / 2 is 8. In the
    // compact row of 12 the text is taller than the row, and (12 - 13) / 2 comes to 0 in integers,
    // so it starts at the top.
    EXPECT_EQ(normal.RowLabel(13), QRect(8, 8, 130, 13));
    EXPECT_EQ(compact.RowLabel(13), QRect(4, 0, 130, 13));
    EXPECT_EQ(normal.Heading(13), QRect(8, 17, 130, 13));
    EXPECT_EQ(compact.Heading(13), QRect(4, 12, 130, 13));
    // Columns count from 1 and lamps from 0, so column 1 stands over lamp 0. A label 7 wide is
    // centred on it: 158 + (20 - 7) / 2 = 164. In the compact layout column 8 is lamp 7, at 139 +
    // 7 * 15 = 244, and its label starts at 245.
    EXPECT_EQ(normal.ColumnLabelLeft(1, 7), 164);
    EXPECT_EQ(compact.ColumnLabelLeft(8, 7), 245);

    // Lamps repeat every 30 pixels in the normal layout and every 15 in the compact one: lamp 11
    // is at 158 + 330 = 488 and at 139 + 165 = 304.
    const struct {
        int k;
        QRect normal, compact;
    } lamps[] = {{0, {158, 5, 20, 20}, {139, 1, 10, 10}},
                 {3, {248, 5, 20, 20}, {184, 1, 10, 10}},
                 {11, {488, 5, 20, 20}, {304, 1, 10, 10}}};

    for (const auto& c : lamps) {
        EXPECT_EQ(normal.Lamp(c.k), c.normal) << c.k;
        EXPECT_EQ(compact.Lamp(c.k), c.compact) << c.k;
    }
}

// Without repeat the step that reaches the end reports finished together with the end frequency,
// so 1030 is still sent and no further tick is needed.
TEST(SweepTest, OnceFromBeginToEnd) {
    const Sweep sweep{1000, 1030, 10, false};
    // 500 lies below the range, so the sweep starts at its beginning.
    double f = SweepStart(sweep, 500);
    EXPECT_EQ(f, 1000);
    std::vector<double> seen;
    for (;;) {
        const SweepTick tick = SweepStep(sweep, f);
        f = tick.frequency;
        seen.push_back(f);
        if (tick.finished) {
            break;
        }
        // Turns a sweep that never finishes into a failure instead of an endless loop.
        ASSERT_LT(seen.size(), 10u);
    }
    EXPECT_EQ(seen, (std::vector<double>{1010, 1020, 1030}));
}

// With repeat no step is ever the last: from 1030 the next one goes back to 1000 and on to 1010.
TEST(SweepTest, RepeatWrapsAndLimitsHold) {
    const Sweep sweep{1000, 1030, 10, true};
    double f = 1000;
    std::vector<double> seen;
    for (int i = 0; i < 5; ++i) {
        const SweepTick tick = SweepStep(sweep, f);
        EXPECT_FALSE(tick.finished);
        f = tick.frequency;
        seen.push_back(f);
    }
    EXPECT_EQ(seen, (std::vector<double>{1010, 1020, 1030, 1000, 1010}));
    // Starting at the end would leave nothing to sweep, so it goes back to the beginning, while
    // 700 lies inside the range and is kept as the start.
    EXPECT_EQ(SweepStart(Sweep{20, 20000, 10, false}, 20000), 20);
    EXPECT_EQ(SweepStart(Sweep{20, 20000, 10, false}, 700), 700);
    // The two limits keep the beginning from passing the end. The value being edited gives way: a
    // beginning of 1500 drops to 1030, and an end of 900 rises to 1000.
    EXPECT_EQ(LimitedBegin(1500, 1030), 1030);
    EXPECT_EQ(LimitedBegin(1000, 1030), 1000);
    EXPECT_EQ(LimitedEnd(1000, 900), 1000);
}

// Signal kinds count from 1 and switch positions from 0. A kind outside 1 to 3 has no position,
// and the caller gets an empty optional to handle. SigGenTypeFor goes the other way.
TEST(SwitchPositionTest, KindsAndInvalid) {
    EXPECT_EQ(SwitchPositionFor(1), 0);
    EXPECT_EQ(SwitchPositionFor(2), 1);
    EXPECT_EQ(SwitchPositionFor(3), 2);
    EXPECT_EQ(SwitchPositionFor(0), std::nullopt);
    EXPECT_EQ(SwitchPositionFor(4), std::nullopt);
    EXPECT_EQ(SigGenTypeFor(2), 3);
}

TEST(SystemCheckRulesTest, MasksStartRuleAndRows) {
    // One bit for each test a unit type has: 63 is the first six, 3 the first two, 1023 all ten,
    // and 1021 all ten but bit 2.
    const struct {
        int type;
        std::uint16_t mask;
    } masks[] = {{50, 63}, {51, 1021}, {52, 3}, {53, 1021}, {54, 1023}, {55, 1021}};

    for (const auto& c : masks) {
        EXPECT_EQ(FullCheckMask(c.type), c.mask) << c.type;
    }
    // One state for each possible test, whatever the unit type. Start needs current quality, with
    // or without an error, and at least one state set among those the type really has.
    std::vector<int> states(10, 0);
    EXPECT_FALSE(StartEnabled(50, QUALITY_CURRENT, states));
    states[3] = 1;
    EXPECT_TRUE(StartEnabled(50, QUALITY_CURRENT, states));
    EXPECT_TRUE(StartEnabled(50, QUALITY_CURRENT_ERROR, states));
    EXPECT_FALSE(StartEnabled(50, QUALITY_PENDING_DOWN, states));
    std::vector<int> lateOnly(10, 0);
    lateOnly[6] = 1;
    EXPECT_FALSE(StartEnabled(50, QUALITY_CURRENT, lateOnly));  // beyond its six entries
    EXPECT_TRUE(StartEnabled(51, QUALITY_CURRENT, lateOnly));
    EXPECT_FALSE(StartEnabled(52, QUALITY_CURRENT, lateOnly));

    // The row is the position of the single bit that is set. A value with two bits, like 3, or one
    // past the tenth row, like 1024, belongs to no row.
    EXPECT_EQ(ResultRow(1), 0);
    EXPECT_EQ(ResultRow(2), 1);
    EXPECT_EQ(ResultRow(4), 2);
    EXPECT_EQ(ResultRow(512), 9);
    EXPECT_EQ(ResultRow(3), std::nullopt);
    EXPECT_EQ(ResultRow(1024), std::nullopt);
    // Written as red, green and blue bytes: 0 is red, 1 green and 2 yellow.
    EXPECT_EQ(ResultColor(0), 0xFF0000u);
    EXPECT_EQ(ResultColor(1), 0x00FF00u);
    EXPECT_EQ(ResultColor(2), 0xFFFF00u);
}

// The run collects the bits it receives and ends when they equal its mask. The first eight add up
// to 509, and 512 completes 1021. A result after that is refused, which tells the caller not to
// show it.
TEST(SystemCheckRunTest, EndsAfterEveryTestOfItsMask) {
    SystemCheckRun run;
    run.Start(1021, 0);
    const int bits[] = {1, 4, 8, 16, 32, 64, 128, 256};
    for (int bit : bits) {
        EXPECT_TRUE(run.Result(bit, 100));
        EXPECT_TRUE(run.Running());
    }
    EXPECT_TRUE(run.Result(512, 200));
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(run.Received(), 1021);
    EXPECT_FALSE(run.Result(4, 300));
}

// Each accepted result starts the ten seconds again, so the limit runs from the last result and
// not from the start.
TEST(SystemCheckRunTest, SilenceOfMoreThanTenSecondsEndsIt) {
    SystemCheckRun run;
    run.Start(1021, 1000);
    EXPECT_TRUE(run.Result(1, 10'000));
    EXPECT_FALSE(run.TimedOut(19'000));  // nine seconds after the last result
    EXPECT_TRUE(run.Result(4, 19'000));
    // Exactly 10,000 ms after the result at 19,000 is still in time; one more is not.
    EXPECT_FALSE(run.TimedOut(29'000));
    EXPECT_TRUE(run.TimedOut(29'001));
    EXPECT_FALSE(run.Running());
    // The time-out is reported once. That call ended the run, so later ones answer false and a
    // caller asking on every tick shows a single message.
    EXPECT_FALSE(run.TimedOut(40'000));
    EXPECT_FALSE(run.Result(8, 29'002));
}

// A refusal returns the run to idle without counting as a time-out, however late it is asked, and
// the same object can then be started again.
TEST(SystemCheckRunTest, ARefusedStartLeavesItIdle) {
    SystemCheckRun run;
    run.Start(3, 0);
    run.Refused();
    EXPECT_FALSE(run.Running());
    EXPECT_FALSE(run.TimedOut(20'000));
    run.Start(3, 20'000);
    EXPECT_TRUE(run.Running());
}

}  // namespace
}  // namespace diagnostics
