/*
 * Checks the command table in three ways: against values written out here, against rules that hold
 * for each row, and against the service's own command data. The literal tests fix the row order,
 * the lookups, selected rows and the command kinds. The integrity test ties group lists to the
 * group table and value lists to the range parser. The last test pairs a row with its service line
 * by id and name, then compares channel use, groups and value arguments, leaving out the commands
 * listed in kOverrides.
 */
#include "dictionary/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dictionary/range_list.h"
#include "service/codec/cmd_table_data.h"

namespace dict {
namespace {

// Cuts each UTF-16 unit down to one char, which keeps the text intact only for ASCII. It serves
// failure messages and the comparisons with the service's narrow strings.
std::string NarrowName(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

// Compares by position, because the order is neither ascending (87 is followed by 69) nor free of
// duplicates (374 closes the list twice).
TEST(CommandTable_Vocabulary, IdsInTableOrder) {
    // clang-format off
    const std::int16_t ids[] = {
        0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 13, 14, 16, 18, 20, 21, 22, 23, 24, 28, 30, 31, 32, 35,
        37, 39, 40, 41, 42, 43, 44, 45, 46, 48, 49, 50, 51, 52, 53, 54, 59, 61, 67, 68, 85, 86, 87,
        69, 70, 95, 96, 97, 98, 99, 102, 103, 104, 105, 106, 107, 108, 109, 110, 112, 113, 116,
        117, 118, 119, 120, 121, 123, 126, 127, 128, 129, 130, 131, 132, 133, 134, 138, 139, 140,
        135, 153, 154, 155, 157, 159, 170, 186, 162, 163, 164, 165, 166, 194, 195, 197, 198, 200,
        201, 202, 203, 205, 206, 207, 208, 209, 210, 211, 212, 213, 216, 217, 221, 222, 223, 224,
        225, 226, 227, 228, 229, 230, 231, 232, 235, 236, 237, 214, 215, 218, 219, 220, 238, 196,
        241, 242, 243, 300, 301, 302, 303, 306, 308, 309, 310, 311, 313, 314, 315, 316, 317, 319,
        320, 321, 327, 328, 329, 330, 331, 333, 334, 335, 336, 337, 338, 339, 340, 341, 342, 343,
        344, 345, 346, 347, 348, 349, 350, 351, 352, 358, 359, 360, 361, 371, 372, 373, 374, 374,
    };
    // clang-format on
    const std::span<const CommandRecord> table = CommandTable();
    // The sizes have to match before the loop, since ids is indexed with the table's row number.
    ASSERT_EQ(table.size(), std::size(ids));
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].Id, ids[i]) << i;
    }
}

TEST(CommandTable_Lookups, ByNameAndId) {
    // Name lookup ignores case. Two rows are called ACONN, 126 and 302, and the name yields 126,
    // the one that comes first in the table; 302 is reached by its id.
    for (const std::u16string_view name : {u"ACONN", u"aconn", u"AcOnN"}) {
        ASSERT_NE(FindCommandByName(name), nullptr);
        EXPECT_EQ(FindCommandByName(name)->Id, 126);
    }
    ASSERT_NE(FindCommandById(302), nullptr);
    EXPECT_EQ(FindCommandById(302)->Name, u"ACONN");
    // The trailing blank is part of this name, so a lookup does not trim and the shorter spelling
    // finds nothing.
    EXPECT_EQ(FindCommandByName(u"EXTPRELONG"), nullptr);
    ASSERT_NE(FindCommandByName(u"EXTPRELONG "), nullptr);
    EXPECT_EQ(FindCommandByName(u"EXTPRELONG ")->Id, 342);
    EXPECT_EQ(FindCommandByName(u""), nullptr);
    EXPECT_EQ(FindCommandById(4), nullptr);
    // Group lists exist for unit types 0 to 10. Unit type 11 and an unknown name both give an
    // empty text, unlike the lone comma stored for a unit type without groups.
    EXPECT_EQ(CommandGroupListByName(3, u"GAIN"), u"F,I,L,M,O,P");
    EXPECT_EQ(CommandGroupListByName(11, u"GAIN"), u"");
    EXPECT_EQ(CommandGroupListByName(3, u"NOPE"), u"");
    // GAIN has two value arguments, so valid indexes are 0 and 1. An index past the end or below
    // zero gives null.
    EXPECT_EQ(CommandValueArg(FindCommandByName(u"GAIN"), 5), nullptr);
    EXPECT_EQ(CommandValueArg(FindCommandByName(u"GAIN"), -1), nullptr);
}

// Expected content of one value argument. The tests fill it by position, so reordering the fields
// would silently change what their literals mean.
struct Block {
    std::int32_t dataType;
    std::int32_t ctrl;
    std::u16string_view values;
    std::int32_t steps;
    std::u16string_view label;
};

// Compares all value arguments of a command in order. The count is asserted first, so the loop
// cannot run past the arguments the command has.
void ExpectBlocks(std::u16string_view name, std::initializer_list<Block> blocks) {
    const CommandRecord* command = FindCommandByName(name);
    ASSERT_NE(command, nullptr) << NarrowName(name);
    ASSERT_EQ(command->ValueArgCount, blocks.size()) << NarrowName(name);
    std::size_t i = 0;
    for (const Block& b : blocks) {
        // The index moves on here, before the checks, so the number in a failure message counts
        // arguments from 1.
        const ValueArgRecord& v = command->ValueArgs[i++];
        EXPECT_EQ(v.DataType, b.dataType) << NarrowName(name) << " " << i;
        EXPECT_EQ(v.CtrlType, b.ctrl) << NarrowName(name) << " " << i;
        EXPECT_EQ(v.Values, b.values) << NarrowName(name) << " " << i;
        EXPECT_EQ(v.Steps, b.steps) << NarrowName(name) << " " << i;
        EXPECT_EQ(v.Label, b.label) << NarrowName(name) << " " << i;
    }
}

// Compares group lists from unit type 0 upwards, for as many lists as the caller passes. A shorter
// call leaves the later unit types unchecked: the five lists given for AGC cover unit types 0 to
// 4.
void ExpectGroups(std::u16string_view name, std::initializer_list<std::u16string_view> lists) {
    const CommandRecord* command = FindCommandByName(name);
    ASSERT_NE(command, nullptr);
    std::size_t t = 0;
    for (const std::u16string_view list : lists) {
        EXPECT_EQ(command->GroupLists[t], list) << NarrowName(name) << " on " << t;
        ++t;
    }
}

TEST(CommandTable_TellingRows, AsTheTablesGiveThem) {
    const CommandRecord* none = FindCommandById(0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Name, u"<NONE>");
    EXPECT_FALSE(none->HasChannel);
    EXPECT_TRUE(none->HasConstGroup);
    EXPECT_EQ(none->ValueArgCount, 0u);
    ExpectGroups(u"<NONE>", {u",", u",", u",", u",", u",", u",", u",", u",", u",", u",", u","});

    EXPECT_TRUE(FindCommandByName(u"AAMB")->HasChannel);
    EXPECT_TRUE(FindCommandByName(u"AAMB")->HasConstGroup);
    ExpectGroups(u"AAMB", {u"M", u",", u"M", u"M", u",", u"M", u"M", u"M", u"M", u"M", u"M"});
    ExpectBlocks(u"AAMB", {{cmdArgTypeStr, ctrlType_Combo, u"0,1,2", 3, u"Value"}});

    ExpectGroups(u"AGC", {u"I,M,L", u",", u"I,M,L", u"I,M,L", u"I,L"});
    ExpectBlocks(u"AGC", {{cmdArgTypeStr, ctrlType_Combo, u"0,1,2", 3, u"AGC"}});

    EXPECT_TRUE(FindCommandByName(u"GAIN")->HasChannel);
    EXPECT_FALSE(FindCommandByName(u"GAIN")->HasConstGroup);
    ExpectGroups(u"GAIN", {u"I,L,M,O,P", u"R,T", u"I,L,M,O,P,R,T", u"F,I,L,M,O,P"});
    // For a spin box, Steps is the number of increments across the range, not the size of one.
    // GAIN spans 85 from -65.0 to 20.0, so 170 steps make each one 0.5; RAMP spans 100 in 100
    // steps of 1.
    ExpectBlocks(u"GAIN",
                 {{cmdArgTypeFloat, ctrlType_Spinbox, u"-65.0|20.0", 170, u"Gain"},
                  {cmdArgTypeStr, ctrlType_Combo, u"A,R", 2, u"Abs/Rel"}});

    ExpectBlocks(u"RAMP",
                 {{cmdArgTypeInt, ctrlType_Spinbox, u"-50|50", 100, u"Rate"},
                  {cmdArgTypeBlankInt, ctrlType_Spinbox, u"-65|20", 85, u"Target"}});

    EXPECT_FALSE(FindCommandByName(u"MACRO")->HasChannel);
    EXPECT_TRUE(FindCommandByName(u"MACRO")->HasConstGroup);
    ExpectGroups(u"MACRO", {u"C", u",", u"C", u"C", u"C", u"C", u"C", u"C", u"C", u"C", u"C"});
    // The static Name argument has neither values nor steps. The integrity test accepts that,
    // because it asks for positive steps only on text boxes and numeric ranges.
    ExpectBlocks(u"MACRO",
                 {{cmdArgTypeInt, ctrlType_Spinbox, u"1|255", 254, u"Macro"},
                  {cmdArgTypeStr, ctrlType_Static, u"", 0, u"Name"}});

    EXPECT_TRUE(FindCommandByName(u"DIAL")->HasConstGroup);
    ExpectGroups(u"DIAL", {u",", u"R", u"R", u",", u"R", u"R", u",", u"R", u",", u"R", u","});
    // A text box has no value list, yet its Steps must be above zero, as the integrity test
    // requires.
    ExpectBlocks(u"DIAL", {{cmdArgTypeStr, ctrlType_Textbox, u"", 40, u"Number"}});

    const CommandRecord* mtrx = FindCommandByName(u"MTRX");
    EXPECT_TRUE(mtrx->HasDiscreteChannel);
    EXPECT_EQ(mtrx->Kind, cmdKindMatrix);
    // The count is asserted before the three arguments are read. Only their labels and values are
    // compared here; data type, control and steps are not.
    ASSERT_EQ(mtrx->ValueArgCount, 3u);
    EXPECT_EQ(mtrx->ValueArgs[0].Label, u"Dest Chnl");
    EXPECT_EQ(mtrx->ValueArgs[0].Values, u"");
    EXPECT_EQ(mtrx->ValueArgs[1].Label, u"Dest Grp");
    EXPECT_EQ(mtrx->ValueArgs[1].Values, u"B,O,P,T");
    EXPECT_EQ(mtrx->ValueArgs[2].Label, u"Value");
    EXPECT_EQ(mtrx->ValueArgs[2].Values, u"0|5");

    ExpectGroups(u"SIGGEN", {u",", u",", u","});
    EXPECT_EQ(FindCommandByName(u"SIGGEN")->GroupLists[3], u"I,M,L");
    // Frequency runs from 20.0 to 20000.0, a span of 19980, so 999 steps make each one 20.
    ExpectBlocks(u"SIGGEN",
                 {{cmdArgTypeStr, ctrlType_Combo, u"1,2,3,4,5", 5, u"Type"},
                  {cmdArgTypeFloat, ctrlType_Spinbox, u"-60.0|20.0", 160, u"Amplitude"},
                  {cmdArgTypeFloat, ctrlType_Spinbox, u"20.0|20000.0", 999, u"Frequency"}});

    EXPECT_FALSE(FindCommandByName(u"GPIOSTATUS")->HasChannel);
    EXPECT_TRUE(FindCommandByName(u"GPIOSTATUS")->HasConstGroup);
    // Steps depends on how the values are written, not on the control alone. Pin is a combo box
    // over the range 1|24 and has 24 - 1 = 23 steps, while Port lists its members and has as many
    // steps as members.
    ExpectBlocks(u"GPIOSTATUS",
                 {{cmdArgTypeInt, ctrlType_Combo, u"1|24", 23, u"Pin"},
                  {cmdArgTypeStr, ctrlType_Combo, u"1,2", 2, u"Port"},
                  {cmdArgTypeStr, ctrlType_Combo, u"0,1,2", 3, u"Value"}});

    const CommandRecord* qos = FindCommandByName(u"ENETQOSVAL");
    ASSERT_EQ(qos->ValueArgCount, 1u);
    // The members are two-digit hexadecimal numbers from 0 to 63, so position and value agree:
    // index 26 is 1A, since 1 * 16 + 10 = 26.
    const std::vector<std::u16string_view> members = SplitText(qos->ValueArgs[0].Values, u',');
    ASSERT_EQ(members.size(), 64u);
    EXPECT_EQ(members.front(), u"00");
    EXPECT_EQ(members[26], u"1A");
    EXPECT_EQ(members.back(), u"3F");

    // Only unit types 9 and 10 have a group here. Its name has three characters, so a group list
    // must be split at commas and not read character by character.
    ExpectGroups(u"MC", {u",", u",", u",", u",", u",", u",", u",", u",", u",", u"128", u"128"});
    EXPECT_TRUE(FindCommandByName(u"MC")->HasConstGroup);
    ExpectBlocks(
        u"MC",
        {{cmdArgTypeStr, ctrlType_Combo, u"J", 1, u"MC Group"},
         {cmdArgTypeStr, ctrlType_Combo, u"0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F", 16, u"Bitmap"}});
}

// Works in both directions: a listed command must have its kind, and a command not listed must
// have cmdKindNone. A new command with a special kind therefore needs an entry here.
TEST(CommandTable_Kinds, AsTheKindListGivesThem) {
    const std::pair<std::u16string_view, eCmdKind> special[] = {
        {u"FILTER", cmdKindFilter},
        {u"FILTSEL", cmdKindFilter},
        {u"DFLTM", cmdKindMeter},
        {u"LVLREPORT", cmdKindMeter},
        {u"MTRX", cmdKindMatrix},
        {u"MTRXLVL", cmdKindMatrix},
        {u"REFSEL", cmdKindRefSel},
        {u"REFSET", cmdKindRefSet},
        {u"SIGGEN", cmdKindSigGen},
        {u"GPIOSTATUS", cmdKindGPIOStatus},
        {u"EREF", cmdKindERef},
        {u"MMAX", cmdKindMMax},
        {u"LMO", cmdKindLMO},
    };
    // Counts the rows that matched the list. A listed name without a row would never be compared
    // in the loop, and only the total at the end reveals it.
    std::size_t specialRows = 0;
    for (const CommandRecord& command : CommandTable()) {
        const auto it = std::find_if(std::begin(special), std::end(special), [&](const auto& s) {
            return s.first == command.Name;
        });
        const eCmdKind expected = it == std::end(special) ? cmdKindNone : it->second;
        EXPECT_EQ(command.Kind, expected) << NarrowName(command.Name);
        specialRows += it != std::end(special) ? 1 : 0;
    }
    EXPECT_EQ(specialRows, std::size(special));
}

// Clears the blank flag before comparing, so a numeric type that also admits a blank still counts
// as numeric.
bool IsNumeric(std::int32_t dataType) {
    const std::int32_t base = dataType & ~cmdArgTypeBlank;
    return base == cmdArgTypeInt || base == cmdArgTypeFloat;
}

// Holds each row to the rules that the other code may rely on: text lengths, group lists that
// match the group table, and value slots that are either fully described or marked unused.
TEST(CommandTable_Integrity, EveryRowOnEveryUnitType) {
    for (const CommandRecord& command : CommandTable()) {
        const std::string name = NarrowName(command.Name);
        EXPECT_LE(command.Name.size(), 15u) << name;
        EXPECT_LE(command.Description.size(), 255u) << name;
        EXPECT_FALSE(command.Description.empty()) << name;
        EXPECT_LE(command.ArgumentDescription.size(), 511u) << name;
        for (std::int32_t t = 0; t <= 10; ++t) {
            const std::u16string_view list = CommandGroupList(&command, t);
            EXPECT_LE(list.size(), 255u);
            // GroupCounts is stored beside the list and must follow it: "I,M,L" needs a count of
            // 3. Editing a list without its count fails here.
            EXPECT_EQ(command.GroupCounts[static_cast<std::size_t>(t)],
                      SplitText(list, u',').size())
                << name;
            // A lone comma must split into no members at all, because an empty letter finds no
            // group and would stop the test.
            for (const std::u16string_view letter : SplitText(list, u',')) {
                const GroupRecord* group = FindGroupByName(letter);
                ASSERT_NE(group, nullptr) << name << " " << NarrowName(letter);
                // A command may name a group on a unit type only if the group has at least one
                // channel there.
                EXPECT_GT(group->ChannelCounts[static_cast<std::size_t>(t)], 0)
                    << name << " " << NarrowName(letter) << " on " << t;
            }
            // A fixed group leaves no choice, so a command that also takes a channel may have one
            // group at most, as AAMB has M.
            if (command.HasConstGroup && command.HasChannel) {
                EXPECT_LE(SplitText(list, u',').size(), 1u) << name << " on " << t;
            }
        }
        ASSERT_LE(command.ValueArgCount, kValueArgSlots) << name;
        for (std::size_t i = 0; i < kValueArgSlots; ++i) {
            const ValueArgRecord& v = command.ValueArgs[i];
            // Slots past ValueArgCount must look unused: no data type, no control, and a lone
            // comma as the value list.
            if (i >= command.ValueArgCount) {
                EXPECT_EQ(v.DataType, cmdArgTypeNone) << name << " " << i;
                EXPECT_EQ(v.CtrlType, ctrlType_None) << name << " " << i;
                EXPECT_EQ(v.Values, u",") << name << " " << i;
                continue;
            }
            EXPECT_NE(v.CtrlType, ctrlType_None) << name << " " << i;
            EXPECT_NE(v.DataType, cmdArgTypeNone) << name << " " << i;
            EXPECT_FALSE(v.Label.empty()) << name << " " << i;
            EXPECT_LE(v.Values.size(), 255u);
            EXPECT_LE(v.Label.size(), 255u);
            EXPECT_LE(v.ValueDescription.size(), 255u);
            if (v.CtrlType == ctrlType_Textbox) {
                EXPECT_GT(v.Steps, 0) << name << " " << i;
            }
            // Only a numeric argument with exactly two parts counts as a range; equal bounds pass.
            // A numeric argument written as a plain list goes to the expansion check instead.
            const std::vector<std::u16string_view> bounds = SplitText(v.Values, u'|');
            if (IsNumeric(v.DataType) && bounds.size() == 2) {
                // A range: its bounds, without expanding every integer between them.
                ASSERT_TRUE(TextToFloat(bounds[0]) && TextToFloat(bounds[1])) << name << " " << i;
                EXPECT_LE(*TextToFloat(bounds[0]), *TextToFloat(bounds[1])) << name << " " << i;
                EXPECT_GT(v.Steps, 0) << name << " " << i;
            } else if (!v.Values.empty()) {
                // A list that is not empty must yield at least one member. A reversed range such
                // as 5|3 or a lone comma expands to nothing and fails.
                EXPECT_GE(ExpandRangeList(v.Values).count, 1u) << name << " " << i;
            }
        }
    }
}

// The commands the service also knows, read from the service's command data.
struct ServiceCommand {
    // The pointers refer into the service's own line data and own nothing. The args keep the order
    // of the lines.
    const cmd_data::Line* command = nullptr;
    std::vector<const cmd_data::Line*> args;
};

// Both id and name have to match, since neither is unique in the dictionary: 374 occurs twice, and
// ACONN belongs to two ids. Gives no value when the service does not have the command.
std::optional<ServiceCommand> ServiceLine(std::int32_t id, std::u16string_view name) {
    const std::span<const cmd_data::Line> lines = cmd_data::CommandLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].isCommand && lines[i].number == id && Widen(lines[i].name) == name) {
            ServiceCommand service{&lines[i], {}};
            // The service data is flat: the arguments of a command are the lines that follow it,
            // up to the next command line or the end.
            for (std::size_t a = i + 1; a < lines.size() && !lines[a].isCommand; ++a) {
                service.args.push_back(&lines[a]);
            }
            return service;
        }
    }
    return std::nullopt;
}

// Turns letters into a set of group ids, so neither the order of the list nor the spelling of a
// letter affects the comparison. Each letter must name a group of the group table, because the
// lookup result is used at once.
std::set<std::int32_t> GroupIds(std::u16string_view list) {
    std::set<std::int32_t> ids;
    for (const std::u16string_view letter : SplitText(list, u',')) {
        ids.insert(FindGroupByName(letter)->Id);
    }
    return ids;
}

// Maps a service group letter to the code compared with GroupRecord::Id, or gives -1 for a letter
// the service does not list.
std::int32_t DataGroupCode(char letter) {
    for (const cmd_data::Letter& data : cmd_data::DataGroupLetters()) {
        if (data.letter == letter) {
            return data.code;
        }
    }
    return -1;
}

// Where the dictionary's own table fixes a value that differs from the service's command line;
// nothing else of a shared command may differ.
struct Override {
    // Only the command name takes part in the check; what tells the reader which values differ.
    std::u16string_view command;
    std::string_view what;
};

// An entry exempts the whole command from the group comparison and the value argument comparison,
// not just the fact it names. The description and channel checks still apply to it.
constexpr Override kOverrides[] = {
    {u"AAMB", "label Value"},
    {u"MACRO", "fixed group C and the static Name"},
    {u"MTRX", "Dest Grp B,O,P,T and Value 0|5; source groups with E"},
    {u"MTRXLVL", "source groups with E"},
};

bool IsOverridden(std::u16string_view command) {
    return std::any_of(std::begin(kOverrides), std::end(kOverrides), [&](const Override& o) {
        return o.command == command;
    });
}

TEST(CommandTable_SharedWithService, EveryCommonFactComesFromTheServiceLine) {
    // Bit m stands for unit type m + 3, so the order of this array matters. It covers unit types 3
    // to 8; groups on the others are not compared with the service.
    constexpr std::uint8_t kModelBits[] = {cmd_data::kJyr,
                                           cmd_data::kPlux,
                                           cmd_data::kMerq,
                                           cmd_data::kQz,
                                           cmd_data::kSarn,
                                           cmd_data::kKasdre};
    std::size_t shared = 0;
    for (const CommandRecord& command : CommandTable()) {
        const std::optional<ServiceCommand> service = ServiceLine(command.Id, command.Name);
        if (!service) {
            continue;
        }
        ++shared;
        const std::string name = NarrowName(command.Name);
        const cmd_data::Line& line = *service->command;
        EXPECT_EQ(NarrowName(command.Description).find("{ch}"), std::string::npos) << name;
        // The emptiness test has to come first, because a service command may have no arguments
        // and args[0] would not exist.
        const bool channelFirst =
            !service->args.empty() &&
            (service->args[0]->kind == ARG_CHANNEL || service->args[0]->kind == ARG_CHANNELALL);
        EXPECT_EQ(command.HasChannel, channelFirst) << name;

        if (!line.groups.empty() && !IsOverridden(command.Name)) {
            for (std::size_t m = 0; m < 6; ++m) {
                const std::int32_t t = static_cast<std::int32_t>(m) + 3;
                // The service's groups on this model that have channels here, by code.
                std::set<std::int32_t> expected;
                // When the service lacks the command on this model, the expected set stays empty,
                // and the dictionary must then list no group either.
                if ((line.models & kModelBits[m]) != 0) {
                    for (const char letter : line.groups) {
                        for (const GroupRecord& group : GroupTable()) {
                            // Groups without channels on the unit type are dropped from the
                            // expectation. Group O, for example, has no channels on unit type 6,
                            // so a service line with O expects nothing from it there.
                            if (group.Id == DataGroupCode(letter) && group.ChannelCounts[t] > 0) {
                                expected.insert(group.Id);
                            }
                        }
                    }
                }
                EXPECT_EQ(GroupIds(command.GroupLists[t]), expected) << name << " on " << t;
            }
        }

        // Value arguments are compared only for plain commands and these two kinds. Rows of the
        // other kinds have had their channel and group checks by now and end here.
        if (command.Kind != cmdKindNone && command.Kind != cmdKindSigGen &&
            command.Kind != cmdKindGPIOStatus) {
            continue;
        }
        std::vector<const cmd_data::Line*> values;
        // A leading channel argument is held in HasChannel and not in a value slot, so the value
        // arguments start after it.
        const std::size_t skip = (channelFirst ? 1 : 0);
        for (std::size_t a = skip; a < service->args.size(); ++a) {
            const cmd_data::Line& arg = *service->args[a];
            // A group argument is left out only when it comes first or directly after the channel,
            // because the group lists already cover it. At a later position it remains a value
            // argument. Undefined arguments are dropped wherever they stand.
            if (arg.kind == ARG_UNDEFINED || (a == skip && arg.kind == ARG_GROUP)) {
                continue;
            }
            values.push_back(&arg);
        }
        if (IsOverridden(command.Name)) {
            continue;
        }
        // With equal counts, one index serves both sides. A mismatch ends the test, since every
        // later pair would be shifted.
        ASSERT_EQ(command.ValueArgCount, values.size()) << name;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const ValueArgRecord& v = command.ValueArgs[i];
            const cmd_data::Line& arg = *values[i];
            EXPECT_EQ(NarrowName(v.Label), arg.name) << name << " " << i;
            EXPECT_EQ(NarrowName(v.ValueDescription), arg.text) << name << " " << i;
            // If the service lists its values, the text must be identical. Otherwise its min and
            // max must equal the two bounds, so "-65|20" needs -65 and 20.
            if (!arg.values.empty()) {
                EXPECT_EQ(NarrowName(v.Values), arg.values) << name << " " << i;
            } else if (IsNumeric(v.DataType)) {
                const std::vector<std::u16string_view> parts = SplitText(v.Values, u'|');
                ASSERT_EQ(parts.size(), 2u) << name << " " << i;
                EXPECT_DOUBLE_EQ(*TextToFloat(parts[0]), arg.min) << name << " " << i;
                EXPECT_DOUBLE_EQ(*TextToFloat(parts[1]), arg.max) << name << " " << i;
            }
        }
    }
    // Guards the comparison itself: rows without a service line are skipped, so if the pairing
    // failed for all of them, the test would otherwise pass without checking anything.
    EXPECT_EQ(shared, 92u);
}

}  // namespace
}  // namespace dict
