#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "dictionary/command_table.h"

// The tables of the commands whose arguments depend on more than their command record: filter
// rows per group and filter-type range, matrix rows per unit type and source, meter rows per
// group, and the reference, maximum-mics and last-mic-on rows. Built once on first use (each
// row takes its command id from the command table), then immutable: safe on any thread.
namespace dict {

// A row of the matrix, reference-select, reference-set, expansion-reference, maximum-mics and
// last-mic-on tables.
struct CmdObjectRecord {
    std::uint16_t RowCode = 0;
    std::int16_t Id = 0;
    std::u16string Name;
    // Destination groups of a matrix row, reference groups of a reference row, "G" otherwise.
    std::u16string GroupList;
    std::int32_t GroupCount = 0;
    std::int32_t ArgCount = 0;
    std::array<ValueArgRecord, kValueArgSlots> ValueArgs;
};

struct FilterCmdRecord {
    std::uint16_t RowCode = 0;
    std::int16_t Id = 0;
    std::u16string Name;
    std::u16string Group;
    // The filter types (eFiltType) the row serves, bounds included.
    std::int32_t MinFiltType = 0;
    std::int32_t MaxFiltType = 0;
    std::int32_t ArgCount = 0;
    std::array<ValueArgRecord, kValueArgSlots> ValueArgs;
};

struct MeterCmdRecord {
    std::uint16_t RowCode = 0;
    std::int16_t Id = 0;
    std::u16string Name;
    // The groups the row serves, as a comma list.
    std::u16string Groups;
    std::u16string MeterTypes;
    std::int32_t MeterTypeCount = 0;
    // One line per meter-type letter ("A - Level after gain adjustment"), CR LF between.
    std::u16string MeterTypesText;
};

std::span<const FilterCmdRecord> FilterCmdTable();
std::span<const CmdObjectRecord> MatrixCmdTable();
std::span<const CmdObjectRecord> RefSelCmdTable();
std::span<const CmdObjectRecord> RefSetCmdTable();
std::span<const CmdObjectRecord> ERefCmdTable();
std::span<const CmdObjectRecord> MMaxCmdTable();
std::span<const CmdObjectRecord> LMOCmdTable();
std::span<const MeterCmdRecord> MeterCmdTable();

// The first filter row of the command and group (ignoring case) whose range holds the type.
const FilterCmdRecord* FindFilterRow(std::u16string_view command,
                                     std::u16string_view group,
                                     std::int32_t filterType);
// The first matrix row, in table order, of the command that fits the source group and channel
// on the unit type; null when the command or group text is empty or nothing fits.
const CmdObjectRecord* FindMatrixRow(std::u16string_view command,
                                     std::u16string_view group,
                                     std::u16string_view channel,
                                     std::int32_t unitType);
// The source-group letters a matrix row code admits on the unit type; empty for none.
std::u16string_view MatrixSourceGroups(std::int32_t unitType, std::uint16_t rowCode);
// Among the meter rows of the command, the last whose groups hold the letter (ignoring case).
const MeterCmdRecord* FindMeterRow(std::u16string_view command, std::u16string_view group);
// The first row of a reference table that fits the first character of the text (case-
// sensitive) on the unit type; null for an empty text.
const CmdObjectRecord* FindRefRow(std::span<const CmdObjectRecord> table,
                                  std::u16string_view group,
                                  std::int32_t unitType);
// Row 900 or 910 of the maximum-mics or last-mic-on table for the channel; null for an empty
// text or a unit type outside 0 to 11.
const CmdObjectRecord* FindMMaxRow(std::span<const CmdObjectRecord> table,
                                   std::u16string_view channel,
                                   std::int32_t unitType);

}  // namespace dict
