/*
 * Keeps the channel groups as constant rows and turns them into GroupRecords on the first call of
 * GroupTable, adding the number of channels per unit type. Limits on the rows are checked while
 * compiling, so building the records needs no checks of its own. The finders scan the records in
 * row order and return pointers into them, or null, and the two accessors at the end accept that
 * null.
 */
#include "dictionary/group_table.h"

#include <vector>

#include "dictionary/range_list.h"
#include "dictionary/unit_types.h"

namespace dict {
namespace {

// Marks a unit type on which the group has no channels. It differs from an empty text, which
// GroupChannelList returns for a null group or a unit type outside the table, and from "0", which
// lists a channel numbered 0.
constexpr std::u16string_view kNone = u",";

// Channel range lists by unit type 0 to 11.
using Ranges = std::array<std::u16string_view, kUnitTypeSlots>;

struct GroupRow {
    // Ids neither follow the row order nor run without gaps (12 is followed by 20, 22 and 13), so
    // a group is found by scanning and not by index.
    std::int16_t id;
    // Mostly a single letter, but the multi-channel group uses "128", so code that handles letters
    // must not assume one character.
    std::u16string_view letter;
    std::u16string_view description;
    // Commas separate items and a bar joins the first and last of a range: "1|4,A|F,*" lists the
    // channels 1 to 4 and A to F and the wildcard. The position in the array is the unit type.
    Ranges ranges;
    // Holds for the group as a whole, not for one unit type: group V has it set although its list
    // on unit type 4 is a plain "0". It is written by hand, so a new row needs it set when one of
    // its lists contains *.
    bool wildCard;
};

// clang-format off
//                                                          unit type:   0           1        2            3             4            5            6            7            8            9            10           11
constexpr GroupRow kGroups[] = {
    {1, u"I", u"Inputs",                             {u"1|12,*",   kNone, u"1|8,*",    u"1|12,*",    u"1,2,*",    u"1|8,*",    u"1|12,*",   u"1|12,*",   u"1|12,*",   u"1|12,*",   u"1|12,*",   kNone}, true},
    {2, u"O", u"Outputs",                            {u"1|12,*",   kNone, u"1|9,*",    u"1|12,*",    u"1,2,*",    u"1|9,*",    kNone,       u"1|13,*",   u"1|12,*",   u"1|8,*",    u"1|8,*",    kNone}, true},
    {3, u"M", u"Mic Input",                          {u"1|8,*",    kNone, u"1|4,*",    u"1|8,*",     kNone,       u"1|4,*",    u"1|8,*",    u"1|8,*",    u"1|8,*",    u"1|8,*",    u"1|8,*",    kNone}, true},
    {4, u"G", u"Gating Group",                       {u"1|4,A|F,*", kNone, u"1|4,A|F,*", u"1|4,A|F,*", u"1,2,*",  u"1|4,A|F,*", u"1|4,A|F,*", u"1|4,A|F,*", u"1|4,A|F,*", u"1|4,A|F,*", u"1|4,A|F,*", kNone}, true},
    {5, u"P", u"Processing",                         {u"A|H,*",    kNone, u"A|D,*",    u"A|H,*",     u"A|D,*",    u"A|D,*",    u"A|H,*",    u"A|H,*",    u"A|H,*",    u"A|H,*",    u"A|H,*",    kNone}, true},
    {6, u"E", u"Expansion Bus Audio Channels",       {u"1|8",      kNone, u"1|4",      u"I|Z",       u"I|Z",      u"I|Z",      u"I|Z",      u"I|Z",      u"I|Z",      u"I|Z",      u"I|Z",      kNone}, false},
    {7, u"L", u"Line Inputs",                        {u"9|12,*",   kNone, u"5|8,*",    u"9|12,*",    u"1,2,*",    u"5|8,*",    u"9|12,*",   u"9|12,*",   u"9|12,*",   u"9|12,*",   u"9|12,*",   kNone}, true},
    {8, u"A", u"Expansion Bus Reference Channels",   {u"O|Z",      kNone, u"O|Z",      u"1|8",       u"1|8",      u"1|8",      u"1|8",      u"1|8",      u"1|8",      u"1|8",      u"1|8",      kNone}, false},
    {9, u"U", u"Unit",                               {u"0",        u"0",  u"0",        u"0|2",       u"0|2",      u"0|2",      u"0|2",      u"0|2",      u"0|2",      u"0|2",      u"0|2",      kNone}, false},
    {10, u"Y", u"GPIO",                              {u"0",        u"0",  u"0",        u"0",         u"0",        u"0",        u"0",        u"0",        u"0",        u"0",        u"0",        kNone}, false},
    {11, u"X", u"Matrix",                            {u"0",        kNone, u"0",        u"0",         u"0",        u"0",        u"0",        u"0",        u"0",        u"0",        u"0",        kNone}, false},
    {12, u"F", u"Fader",                             {kNone,       kNone, kNone,       u"1|4,*",     kNone,       u"1|4,*",    u"1|4,*",    u"1|4,*",    u"1|4,*",    u"1|4,*",    u"1|4,*",    kNone}, true},
    {20, u"B", u"Virtual Reference",                 {kNone,       kNone, kNone,       u"1|4",       kNone,       u"1|4",      u"1|4",      u"1|4",      u"1|4",      u"1|4",      u"1|4",      kNone}, false},
    {22, u"W", u"Web",                               {u"0|11,*",   kNone, u"0|11,*",   kNone,        kNone,       kNone,       kNone,       kNone,       kNone,       kNone,       kNone,       kNone}, true},
    {13, u"S", u"Presets",                           {u"1|32",     kNone, u"1|32",     u"1|32",      u"1|32",     u"1|32",     u"1|32",     u"1|32",     u"1|32",     u"1|32",     u"1|32",     kNone}, false},
    {14, u"C", u"Macros",                            {u"1|255",    kNone, u"1|255",    u"1|255",     u"1|255",    u"1|255",    u"1|255",    u"1|255",    u"1|255",    u"1|255",    u"1|255",    kNone}, false},
    {16, u"T", u"Transmit",                          {kNone,       u"1",  u"1",        kNone,        u"1",        u"1",        kNone,       u"1",        kNone,       u"1",        kNone,       kNone}, false},
    {17, u"R", u"Receive",                           {kNone,       u"1",  u"1",        kNone,        u"1",        u"1",        kNone,       u"1",        kNone,       u"1",        kNone,       kNone}, false},
    {19, u"V", u"Phonebook",                         {u"1|4,*",    kNone, u"1|4,*",    kNone,        u"0",        u"0",        kNone,       u"0",        kNone,       u"0",        kNone,       kNone}, true},
    {23, u"J", u"Power Amp",                         {kNone,       kNone, kNone,       kNone,        kNone,       kNone,       kNone,       kNone,       kNone,       u"1|4,*",    u"1|4,*",    kNone}, true},
    {24, u"H", u"PA Virtual Reference",              {kNone,       kNone, kNone,       kNone,        kNone,       kNone,       kNone,       kNone,       kNone,       u"1|4",      u"1|4",      kNone}, false},
    {128, u"128", u"Multi-Channel",                  {kNone,       kNone, kNone,       kNone,        kNone,       kNone,       kNone,       kNone,       kNone,       u"1|2,*",    u"1|2,*",    kNone}, true},
    {25, u"K", u"VOIP Proxy",                        {kNone,       kNone, kNone,       kNone,        kNone,       kNone,       kNone,       kNone,       kNone,       kNone,       kNone,       u"1|2,*"}, true},
    {26, u"Z", u"VOIP Proxy",                        {kNone,       kNone, kNone,       kNone,        kNone,       kNone,       kNone,       kNone,       kNone,       kNone,       kNone,       u"1|2,*"}, true},
};
// clang-format on

constexpr std::size_t kGroupCount = std::size(kGroups);
// Has to be raised together with a new row. The place of the row matters too, because commands
// whose row gives no group order list their groups in the order of this table.
static_assert(kGroupCount == 24);

// Evaluated by the compiler for each row, so an oversized text stops the build. The present rows
// stay well inside the range limit, the longest being "1|4,A|F,*" with 9 characters, while the
// letter "128" uses its 3 in full.
constexpr bool RangesFit() {
    for (const GroupRow& row : kGroups) {
        if (row.letter.size() > 3 || row.description.size() > 255) {
            return false;
        }
        for (const std::u16string_view range : row.ranges) {
            if (range.size() > 15) {
                return false;
            }
        }
    }
    return true;
}

// Fails as well for a description of more than 255 characters, which the message does not mention.
static_assert(RangesFit(), "letters hold 3 characters, channel ranges 15");

std::vector<GroupRecord> BuildGroups() {
    std::vector<GroupRecord> groups;
    groups.reserve(kGroupCount);
    for (const GroupRow& row : kGroups) {
        GroupRecord record;
        record.Id = row.id;
        record.Letter = row.letter;
        record.Description = row.description;
        record.ChannelRanges = row.ranges;
        for (std::size_t t = 0; t < kUnitTypeSlots; ++t) {
            // Expanded once here so that users can test a number instead of parsing the list
            // again. FillGroupLists in the command table leaves a group out on a unit type where
            // this count is 0.
            record.ChannelCounts[t] =
                static_cast<std::int32_t>(ExpandRangeList(row.ranges[t]).count);
        }
        record.HasWildCard = row.wildCard;
        groups.push_back(record);
    }
    return groups;
}

}  // namespace

// The vector is filled once, under the language's guard for local statics, and not changed
// afterwards. The command table relies on this when it holds pointers to groups and compares them.
std::span<const GroupRecord> GroupTable() {
    static const std::vector<GroupRecord> groups = BuildGroups();
    return groups;
}

// Matches the whole text without regard to case: "i" finds group I, but "12" does not find "128".
const GroupRecord* FindGroupByName(std::u16string_view letter) {
    if (letter.empty()) {
        return nullptr;
    }
    for (const GroupRecord& group : GroupTable()) {
        if (EqualNoCase(group.Letter, letter)) {
            return &group;
        }
    }
    return nullptr;
}

// The service's group codes are resolved through this lookup, so changing an id here also changes
// which groups shared commands get.
const GroupRecord* FindGroupById(std::int32_t id) {
    for (const GroupRecord& group : GroupTable()) {
        if (group.Id == id) {
            return &group;
        }
    }
    return nullptr;
}

// For group F the result on unit type 0 is ",", no channels, and on unit type 3 it is "1|4,*". The
// unit type is tested before the cast, since a negative one would become a huge index.
std::u16string_view GroupChannelList(const GroupRecord* group, std::int32_t unitType) {
    if (!group || !IsTableUnitType(unitType)) {
        return {};
    }
    return group->ChannelRanges[static_cast<std::size_t>(unitType)];
}

// A null group counts as having no wildcard, so the result of a finder can be passed on directly.
// Whether * is listed on a particular unit type has to be read from its channel list.
bool GroupHasWildCard(const GroupRecord* group) {
    return group && group->HasWildCard;
}

}  // namespace dict
