/*
 * Turns the constant rows into records that carry the command's id and help texts, then answers
 * which record applies to a command, group, channel and unit type. The table functions build a
 * vector on the first call and return a span over it; the lookups scan those spans and return
 * pointers into the same storage, or null. Matrix and reference lookups also consult the fit and
 * rule rows, joined by row code. Command names are compared ignoring case, while the group letters
 * of matrix and reference rows are matched exactly.
 */
#include "dictionary/command_object_tables.h"

#include <algorithm>
#include <vector>

#include "dictionary/command_object_rows.h"
#include "dictionary/range_list.h"
#include "dictionary/unit_types.h"

namespace dict {
namespace {

// A value of an object row: the row's spec, with the help of the command's own value of the
// same label where the row gives none.
ValueArgRecord ObjectValue(const CommandRecord* command, const rows::ValueSpec& spec) {
    ValueArgRecord block = BuildValueArg(spec);
    // A text from the row wins. The Frequency value has none, so it takes the description of the
    // command's argument with that label, if there is one; Gain keeps its own. The first argument
    // with the label ends the search, even if its description is empty too.
    if (block.ValueDescription.empty() && command) {
        for (std::size_t i = 0; i < command->ValueArgCount; ++i) {
            if (command->ValueArgs[i].Label == block.Label) {
                block.ValueDescription = command->ValueArgs[i].ValueDescription;
                break;
            }
        }
    }
    return block;
}

// A name that is not in the command table gives id 0, and the row is kept all the same.
std::int16_t IdOf(const CommandRecord* command) {
    return command ? command->Id : 0;
}

std::vector<CmdObjectRecord> BuildObjects(std::span<const rows::ObjectRow> data) {
    std::vector<CmdObjectRecord> table;
    for (const rows::ObjectRow& row : data) {
        const CommandRecord* command = FindCommandByName(row.name);
        CmdObjectRecord record;
        record.RowCode = row.code;
        record.Id = IdOf(command);
        record.Name = row.name;
        record.GroupList = row.groups;
        record.GroupCount = static_cast<std::int32_t>(SplitText(row.groups, u',').size());
        record.ArgCount = row.valueCount;
        // Slots from ArgCount on keep their defaults, so readers must stop there. The row's count
        // must not exceed kValueArgSlots, as the index is not checked.
        for (std::size_t i = 0; i < row.valueCount; ++i) {
            record.ValueArgs[i] = ObjectValue(command, row.values[i]);
        }
        table.push_back(std::move(record));
    }
    return table;
}

std::vector<FilterCmdRecord> BuildFilters() {
    std::vector<FilterCmdRecord> table;
    for (const rows::FilterRow& row : rows::FilterRows()) {
        const CommandRecord* command = FindCommandByName(row.name);
        FilterCmdRecord record;
        record.RowCode = row.code;
        record.Id = IdOf(command);
        record.Name = row.name;
        record.Group = row.group;
        record.MinFiltType = row.minType;
        record.MaxFiltType = row.maxType;
        record.ArgCount = row.valueCount;
        for (std::size_t i = 0; i < row.valueCount; ++i) {
            record.ValueArgs[i] = ObjectValue(command, row.values[i]);
        }
        table.push_back(std::move(record));
    }
    return table;
}

// Follows the order of the letters given: "A,I" becomes "A - Level after gain adjustment", CR LF,
// "I - Input level". A letter without a text adds nothing, so there can be fewer lines than
// MeterTypeCount.
std::u16string MeterTypesTextOf(std::u16string_view letters) {
    std::u16string text;
    for (const std::u16string_view letter : SplitText(letters, u',')) {
        for (const rows::MeterTypeText& meter : rows::MeterTypeTexts()) {
            if (letter.size() == 1 && letter[0] == meter.letter) {
                // Written before every line but the first, so the text does not end in a line
                // break.
                if (!text.empty()) {
                    text += u"\r\n";
                }
                text += letter;
                text += u" - ";
                text += meter.text;
            }
        }
    }
    return text;
}

std::vector<MeterCmdRecord> BuildMeters() {
    std::vector<MeterCmdRecord> table;
    for (const rows::MeterRow& row : rows::MeterRows()) {
        MeterCmdRecord record;
        record.RowCode = row.code;
        record.Id = IdOf(FindCommandByName(row.name));
        record.Name = row.name;
        record.Groups = row.groups;
        record.MeterTypes = row.meterTypes;
        record.MeterTypeCount = static_cast<std::int32_t>(SplitText(row.meterTypes, u',').size());
        record.MeterTypesText = MeterTypesTextOf(row.meterTypes);
        table.push_back(std::move(record));
    }
    return table;
}

// Bit n of the mask stands for unit type n, so types 3 and 8 make 0x108. The bounds are tested
// first because a shift by a negative or too large amount is undefined.
bool HasUnitType(rows::TypeMask mask, std::int32_t unitType) {
    return unitType >= 0 && unitType < 16 && (mask & (1u << unitType)) != 0;
}

// Null means that the unit type does not use the row.
const rows::MatrixFit* FindMatrixFit(std::int32_t unitType, std::uint16_t rowCode) {
    for (const rows::MatrixFit& fit : rows::MatrixFits()) {
        if (fit.code == rowCode && HasUnitType(fit.unitTypes, unitType)) {
            return &fit;
        }
    }
    return nullptr;
}

bool IsLevelRow(std::uint16_t rowCode) {
    return rowCode >= 350 && rowCode <= 355;
}

// The group must not be empty, since front() of an empty view is undefined; FindMatrixRow rejects
// that beforehand. Only the group's first character counts.
bool FitsMatrixRow(const rows::MatrixFit& fit,
                   std::u16string_view group,
                   std::u16string_view channel) {
    // The fits give a unit type at most one level row, so command name and unit type settle the
    // choice without the source.
    if (IsLevelRow(fit.code)) {
        return true;
    }
    // The whole text of the letters is searched, commas included.
    if (fit.sources.find(group.front()) == std::u16string_view::npos) {
        return false;
    }
    if (fit.channels.empty()) {
        return true;
    }
    return !channel.empty() && ListHasMember(fit.channels, channel);
}

}  // namespace

// The vector is built inside the function because one at namespace scope would be built at program
// start, in no fixed order against the statics of other source files. It is const and never grows,
// so pointers to its records stay valid.
std::span<const FilterCmdRecord> FilterCmdTable() {
    static const std::vector<FilterCmdRecord> table = BuildFilters();
    return table;
}

std::span<const CmdObjectRecord> MatrixCmdTable() {
    static const std::vector<CmdObjectRecord> table = BuildObjects(rows::MatrixRows());
    return table;
}

std::span<const CmdObjectRecord> RefSelCmdTable() {
    static const std::vector<CmdObjectRecord> table = BuildObjects(rows::RefSelRows());
    return table;
}

std::span<const CmdObjectRecord> RefSetCmdTable() {
    static const std::vector<CmdObjectRecord> table = BuildObjects(rows::RefSetRows());
    return table;
}

std::span<const CmdObjectRecord> ERefCmdTable() {
    static const std::vector<CmdObjectRecord> table = BuildObjects(rows::ERefRows());
    return table;
}

std::span<const CmdObjectRecord> MMaxCmdTable() {
    static const std::vector<CmdObjectRecord> table = BuildObjects(rows::MMaxRows());
    return table;
}

std::span<const CmdObjectRecord> LMOCmdTable() {
    static const std::vector<CmdObjectRecord> table = BuildObjects(rows::LMORows());
    return table;
}

std::span<const MeterCmdRecord> MeterCmdTable() {
    static const std::vector<MeterCmdRecord> table = BuildMeters();
    return table;
}

const FilterCmdRecord* FindFilterRow(std::u16string_view command,
                                     std::u16string_view group,
                                     std::int32_t filterType) {
    if (command.empty() || group.empty()) {
        return nullptr;
    }
    // For FILTER, group J and type 9, the J rows 111 to 115 fail on their ranges and row 116, with
    // 8 to 9, is returned. Type 12 lies in no range and gives null.
    for (const FilterCmdRecord& row : FilterCmdTable()) {
        if (EqualNoCase(row.Name, command) && EqualNoCase(row.Group, group) &&
            row.MinFiltType <= filterType && filterType <= row.MaxFiltType) {
            return &row;
        }
    }
    return nullptr;
}

const CmdObjectRecord* FindMatrixRow(std::u16string_view command,
                                     std::u16string_view group,
                                     std::u16string_view channel,
                                     std::int32_t unitType) {
    if (command.empty() || group.empty()) {
        return nullptr;
    }
    for (const CmdObjectRecord& row : MatrixCmdTable()) {
        if (!EqualNoCase(row.Name, command)) {
            continue;
        }
        const rows::MatrixFit* fit = FindMatrixFit(unitType, row.RowCode);
        if (fit && FitsMatrixRow(*fit, group, channel)) {
            return &row;
        }
    }
    return nullptr;
}

// The view keeps the commas, as in "E,I,L,R" for row 304 on unit type 4, and points into the
// constant rows, so it outlives the call.
std::u16string_view MatrixSourceGroups(std::int32_t unitType, std::uint16_t rowCode) {
    const rows::MatrixFit* fit = FindMatrixFit(unitType, rowCode);
    return fit ? fit->sources : std::u16string_view();
}

const MeterCmdRecord* FindMeterRow(std::u16string_view command, std::u16string_view group) {
    if (group.empty()) {
        return nullptr;
    }
    const MeterCmdRecord* found = nullptr;
    for (const MeterCmdRecord& row : MeterCmdTable()) {
        if (!EqualNoCase(row.Name, command) || row.RowCode < 500 || row.RowCode > 510) {
            continue;
        }
        // The whole group text is compared with each letter, unlike in the matrix and reference
        // lookups, so "M1" finds nothing.
        for (const std::u16string_view letter : SplitText(row.Groups, u',')) {
            if (EqualNoCase(letter, group)) {
                found = &row;
            }
        }
    }
    return found;
}

const CmdObjectRecord* FindRefRow(std::span<const CmdObjectRecord> table,
                                  std::u16string_view group,
                                  std::int32_t unitType) {
    if (group.empty()) {
        return nullptr;
    }
    // Gathers codes for all the reference tables and lets the given table pick: on unit type 5, O
    // collects 430, 600 and 730, and the reference-set table yields 600. Padding zeros match no
    // row.
    std::vector<std::uint16_t> codes;
    for (const rows::RefRule& rule : rows::RefRules()) {
        if (HasUnitType(rule.unitTypes, unitType) &&
            rule.characters.find(group.front()) != std::u16string_view::npos) {
            codes.insert(codes.end(), rule.codes.begin(), rule.codes.end());
        }
    }
    for (const CmdObjectRecord& row : table) {
        if (std::find(codes.begin(), codes.end(), row.RowCode) != codes.end()) {
            return &row;
        }
    }
    return nullptr;
}

const CmdObjectRecord* FindMMaxRow(std::span<const CmdObjectRecord> table,
                                   std::u16string_view channel,
                                   std::int32_t unitType) {
    if (channel.empty() || unitType < 0 || unitType > unitTypeDovranceNirv) {
        return nullptr;
    }
    // Row 900 allows values up to 4, row 910 up to 8. Channel 5 on unitTypeDovranceMerq gets 910,
    // as does channel 1 on another type. The channel text is not checked further, so an unknown
    // one gets 910 too.
    const std::uint16_t code =
        (unitType == unitTypeDovranceMerq && ListHasMember(u"1,2,3,4", channel)) ? 900 : 910;
    for (const CmdObjectRecord& row : table) {
        if (row.RowCode == code) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace dict
