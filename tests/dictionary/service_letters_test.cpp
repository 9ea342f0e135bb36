/*
 * Checks that the letters in the dictionary's tables mean the same to the service's text codec.
 * Group lists are split at their commas, and each letter is looked up in the dictionary and passed
 * to GroupCode, whose answer must equal the dictionary's Id. Meter letters are compared with the
 * codes of the cmd_data letter table in the same way. The tables are walked whole, so a new row is
 * covered without touching the tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "dictionary/command_object_rows.h"
#include "dictionary/command_object_tables.h"
#include "dictionary/command_table.h"
#include "dictionary/range_list.h"
#include "service/codec/arg_text.h"
#include "service/codec/cmd_table_data.h"

// Lines built from the dictionary go to the service as text: the group and meter letters the
// dictionary offers on the service's unit models must read back as what they mean.
namespace dict {
namespace {

constexpr std::uint16_t kEref = 24;

// Narrows each UTF-16 unit to one char, which keeps the text intact only for ASCII.
std::string NarrowText(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

void ExpectGroupsRead(std::u16string_view letters,
                      std::uint16_t command,
                      const std::string& where) {
    for (const std::u16string_view letter : SplitText(letters, u',')) {
        if (command == kEref && letter == u"N") {
            continue;  // an expansion reference's "none", read as no group
        }
        const GroupRecord* group = FindGroupByName(letter);
        // A fatal failure leaves just this helper: the rest of this list is skipped, while the
        // calling test goes on with its next row.
        ASSERT_NE(group, nullptr) << where;
        EXPECT_EQ(GroupCode(NarrowText(letter), command), group->Id) << where << " " << NarrowText(letter);
    }
}

// The unit type is a bit position in the masks, so type 3 is tested with 1 << 3 = 8. One matching
// fit or rule is enough, and codes 900 and 910 count as used on whatever type is asked.
bool UsedOn(std::uint16_t code, std::int32_t unitType) {
    for (const rows::MatrixFit& fit : rows::MatrixFits()) {
        if (fit.code == code && (fit.unitTypes & (1u << unitType)) != 0) {
            return true;
        }
    }
    for (const rows::RefRule& rule : rows::RefRules()) {
        if ((rule.unitTypes & (1u << unitType)) != 0 &&
            std::find(rule.codes.begin(), rule.codes.end(), code) != rule.codes.end()) {
            return true;
        }
    }
    return code == 900 || code == 910;
}

TEST(ServiceLetters_Groups, ReadBackAsTheDictionaryGroups) {
    // The type also indexes GroupLists, so a command is checked against its own list for each type
    // from 3 to 8.
    for (std::int32_t t = 3; t <= 8; ++t) {
        for (const CommandRecord& command : CommandTable()) {
            ExpectGroupsRead(command.GroupLists[static_cast<std::size_t>(t)],
                             static_cast<std::uint16_t>(command.Id),
                             NarrowText(command.Name) + " on " + std::to_string(t));
        }
        for (const auto table : {MatrixCmdTable(),
                                 RefSelCmdTable(),
                                 RefSetCmdTable(),
                                 ERefCmdTable(),
                                 MMaxCmdTable(),
                                 LMOCmdTable()}) {
            for (const CmdObjectRecord& row : table) {
                // Rows that do not apply to this unit type are left out, so their letters are not
                // checked for it.
                if (UsedOn(row.RowCode, t)) {
                    ExpectGroupsRead(row.GroupList,
                                     static_cast<std::uint16_t>(row.Id),
                                     std::to_string(row.RowCode) + " on " + std::to_string(t));
                }
            }
        }
    }
}

TEST(ServiceLetters_Meters, ReadBackAsTheTableImageCodes) {
    for (const MeterCmdRecord& row : MeterCmdTable()) {
        for (const std::u16string_view letter : SplitText(row.MeterTypes, u',')) {
            const char c = static_cast<char>(letter[0]);
            // Stays -1 when the letter is missing from the table, which the check for a code above
            // 0 then reports.
            std::int32_t code = -1;
            for (const cmd_data::Letter& entry : cmd_data::MeterTypeLetters()) {
                if (entry.letter == c) {
                    code = entry.code;
                }
            }
            EXPECT_GT(code, 0) << c;
            EXPECT_EQ(MeterCode(std::string(1, c)), code) << row.RowCode << " " << c;
        }
    }
}

}  // namespace
}  // namespace dict
