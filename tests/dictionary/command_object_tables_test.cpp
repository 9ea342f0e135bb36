/*
 * Pins down the content of the command object tables and the functions that search them. One test
 * sends chosen names, groups, channels and unit types through the row finders and identifies the
 * row found by its RowCode, or expects null. Two others fix the order of the matrix table and the
 * bandwidth range of the filter rows. The last walks the tables row by row and holds them against
 * the command table, so a row whose name, id, group count or meter texts drift apart fails there.
 */
#include "dictionary/command_object_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "dictionary/range_list.h"

namespace dict {
namespace {

// Cuts each UTF-16 unit down to one char, which keeps only ASCII intact; that is enough for the
// failure messages it serves.
std::string Narrow(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

TEST(CommandObjectTables_Lookups, EdgeCasesOfTheTables) {
    // Lower case is deliberate: the filter lookup has to ignore case in both the command and the
    // group.
    const FilterCmdRecord* horn = FindFilterRow(u"filter", u"m", 7);
    ASSERT_NE(horn, nullptr);
    EXPECT_EQ(horn->ValueArgs[2].Label, u"Frequency");
    EXPECT_EQ(horn->ValueArgs[2].Values, u"500.0|5000.0");
    // 4500 steps across 500.0 to 5000.0 make one step 1.0 wide.
    EXPECT_EQ(horn->ValueArgs[2].Steps, 4500);
    EXPECT_EQ(FindFilterRow(u"FILTER", u"M", 12), nullptr);
    EXPECT_EQ(FindFilterRow(u"", u"M", 0), nullptr);

    struct MatrixCase {
        std::u16string_view command;
        std::u16string_view group;
        std::u16string_view channel;
        std::int32_t unitType;
        std::uint16_t row;  // 0: none
    };

    const MatrixCase matrix[] = {
        {u"MTRX", u"M", u"3", 5, 306},
        {u"MTRX", u"M", u"6", 5, 0},
        {u"MTRX", u"I", u"10", 3, 303},
        {u"MTRX", u"I", u"", 3, 0},
        {u"MTRXLVL", u"X", u"", 6, 353},
        {u"MTRX", u"E", u"", 3, 301},
        {u"MTRX", u"L", u"6", 5, 307},
        {u"MTRX", u"M", u"3", 8, 317},
        {u"MTRX", u"M", u"3", 3, 302},
        {u"MTRX", u"", u"3", 3, 0},
        {u"MTRX", u"I", u"1", 12, 0},
        {u"mtrx", u"R", u"1", 4, 304},
    };
    for (const MatrixCase& c : matrix) {
        const CmdObjectRecord* row = FindMatrixRow(c.command, c.group, c.channel, c.unitType);
        // A null row becomes 0, which cannot hide a real match because the matrix row codes start
        // at 301.
        EXPECT_EQ(row ? row->RowCode : 0, c.row)
            << Narrow(c.command) << " " << Narrow(c.group) << " " << Narrow(c.channel) << " on "
            << c.unitType;
    }
    EXPECT_EQ(MatrixSourceGroups(9, 354), u"E,F,I,L,M,P,R");
    EXPECT_EQ(MatrixSourceGroups(9, 301), u"");

    const CmdObjectRecord* eref = FindRefRow(ERefCmdTable(), u"N", 4);
    ASSERT_NE(eref, nullptr);
    EXPECT_EQ(eref->RowCode, 740);
    // Unlike the filter, matrix and meter lookups, this one distinguishes case in the group.
    EXPECT_EQ(FindRefRow(ERefCmdTable(), u"n", 4), nullptr);
    EXPECT_EQ(FindRefRow(RefSelCmdTable(), u"O", 7)->RowCode, 450);
    EXPECT_EQ(FindRefRow(RefSetCmdTable(), u"O", 7)->RowCode, 620);
    EXPECT_EQ(FindRefRow(RefSelCmdTable(), u"H", 10)->RowCode, 480);
    EXPECT_EQ(FindRefRow(RefSelCmdTable(), u"", 3), nullptr);

    EXPECT_EQ(FindMMaxRow(MMaxCmdTable(), u"A", 5)->RowCode, 910);
    EXPECT_EQ(FindMMaxRow(MMaxCmdTable(), u"2", 5)->RowCode, 900);
    EXPECT_EQ(FindMMaxRow(MMaxCmdTable(), u"2", 12), nullptr);
    EXPECT_EQ(FindMMaxRow(MMaxCmdTable(), u"2", -1), nullptr);
    EXPECT_EQ(FindMMaxRow(LMOCmdTable(), u"", 5), nullptr);

    const MeterCmdRecord* meter = FindMeterRow(u"LVLREPORT", u"t");
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->RowCode, 506);
    EXPECT_EQ(FindMeterRow(u"DFLTM", u"J")->RowCode, 501);
    EXPECT_EQ(FindMeterRow(u"LVLREPORT", u""), nullptr);
}

TEST(CommandObjectTables_MatrixOrder, AsTheTableGivesIt) {
    const std::uint16_t order[] = {301, 314, 303, 316, 302, 315, 304, 305, 311, 306, 312, 307,
                                   313, 308, 309, 310, 317, 350, 351, 352, 353, 354, 355};
    // Must stop the test on a mismatch, since the loop below indexes the table by the length of
    // the expected list.
    ASSERT_EQ(MatrixCmdTable().size(), std::size(order));
    for (std::size_t i = 0; i < std::size(order); ++i) {
        EXPECT_EQ(MatrixCmdTable()[i].RowCode, order[i]);
    }
    EXPECT_EQ(MatrixCmdTable()[19].GroupCount, 5);
}

// The filter pages and the service take 0.05 to 5 octaves, default 0.33: a stored line keeps
// its bandwidth when the dictionary validates it.
TEST(CommandObjectTables_FilterBandwidth, ZeroPointZeroFiveToFiveOctaves) {
    for (const std::int32_t type : {6, 11}) {
        for (const std::u16string_view group : {u"M", u"J", u"P"}) {
            const FilterCmdRecord* row = FindFilterRow(u"FILTER", group, type);
            ASSERT_NE(row, nullptr);
            // Type 6 carries one more value before the bandwidth than type 11, as in "1 6 1000.0
            // 3.0 1.0" against "4 11 1000.0 1.0", so the index moves from 3 to 4.
            const ValueArgRecord& bandwidth = row->ValueArgs[type == 6 ? 4 : 3];
            EXPECT_EQ(bandwidth.Label, u"Bandwidth");
            EXPECT_EQ(bandwidth.Values, u"0.05|5.0");
            // 99 steps of 0.05 span the 4.95 between 0.05 and 5.0.
            EXPECT_EQ(bandwidth.Steps, 99);
        }
    }
}

TEST(CommandObjectTables_Rows, NameCommandsOfTheCommandTable) {
    const auto check = [](std::u16string_view name, std::int16_t id) {
        const CommandRecord* command = FindCommandByName(name);
        // A failed ASSERT leaves only this lambda, so the loops still go on to the remaining rows.
        ASSERT_NE(command, nullptr) << Narrow(name);
        EXPECT_EQ(command->Id, id) << Narrow(name);
    };
    for (const FilterCmdRecord& row : FilterCmdTable()) {
        check(row.Name, row.Id);
        for (std::int32_t i = 0; i < row.ArgCount; ++i) {
            EXPECT_FALSE(row.ValueArgs[static_cast<std::size_t>(i)].ValueDescription.empty())
                << row.RowCode << " " << i;
        }
    }
    for (const auto table : {MatrixCmdTable(),
                             RefSelCmdTable(),
                             RefSetCmdTable(),
                             ERefCmdTable(),
                             MMaxCmdTable(),
                             LMOCmdTable()}) {
        for (const CmdObjectRecord& row : table) {
            check(row.Name, row.Id);
            // The count is stored apart from the list and must be changed with it: a GroupCount of
            // 5 needs five comma-separated groups.
            EXPECT_EQ(row.GroupCount,
                      static_cast<std::int32_t>(SplitText(row.GroupList, u',').size()));
            for (std::int32_t i = 0; i < row.ArgCount; ++i) {
                EXPECT_FALSE(row.ValueArgs[static_cast<std::size_t>(i)].ValueDescription.empty())
                    << row.RowCode << " " << i;
            }
        }
    }
    for (const MeterCmdRecord& row : MeterCmdTable()) {
        check(row.Name, row.Id);
        const std::vector<std::u16string_view> lines = [&] {
            std::vector<std::u16string_view> result;
            std::u16string_view text = row.MeterTypesText;
            for (std::size_t at = text.find(u"\r\n"); at != std::u16string_view::npos;
                 at = text.find(u"\r\n")) {
                result.push_back(text.substr(0, at));
                text.remove_prefix(at + 2);
            }
            // The text after the last line break counts as a line too, so a trailing break would
            // add an empty line and fail the size comparison.
            result.push_back(text);
            return result;
        }();
        const std::vector<std::u16string_view> letters = SplitText(row.MeterTypes, u',');
        ASSERT_EQ(lines.size(), letters.size()) << row.RowCode;
        for (std::size_t i = 0; i < letters.size(); ++i) {
            // Four characters are one letter plus " - ", so the texts must follow the order of the
            // letters in MeterTypes.
            EXPECT_EQ(lines[i].substr(0, 4), std::u16string(letters[i]) + u" - ") << row.RowCode;
        }
    }
    EXPECT_EQ(FindFilterRow(u"FILTER", u"M", 1)->ValueArgs[2].ValueDescription,
              FindCommandByName(u"FILTER")->ValueArgs[2].ValueDescription);
}

}  // namespace
}  // namespace dict
