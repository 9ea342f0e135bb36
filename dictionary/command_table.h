#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "dictionary/command_rows.h"
#include "dictionary/enums.h"
#include "dictionary/group_table.h"

// Every command the command editors offer, with its help texts, its groups on each unit type and
// its value arguments. Built once on first use from the dictionary's own rows and the service's
// command data, then immutable: lookups need no lock.
namespace dict {

inline constexpr std::size_t kValueArgSlots = 5;

struct ValueArgRecord {
    std::int32_t DataType = cmdArgTypeNone;  // eCmdArgDataType
    std::int32_t CtrlType = ctrlType_None;   // eCtrlType
    // Range list of the admitted values; empty for a text box or a static argument, and where
    // a command object supplies the list.
    std::u16string Values = u",";
    // Int and Float: steps from the first to the last value; text box: the longest text; else
    // the number of values.
    std::int32_t Steps = 0;
    std::u16string Label;
    std::u16string ValueDescription;
};

struct CommandRecord {
    std::int16_t Id = 0;
    std::u16string Name;
    std::u16string Description;
    // Lines on group, channel and values, separated by CR LF.
    std::u16string ArgumentDescription;
    bool HasChannel = false;
    bool HasConstGroup = false;
    bool HasDiscreteChannel = false;
    // Comma list of group letters per unit type 0-11; "," for none.
    std::array<std::u16string, kUnitTypeSlots> GroupLists;
    std::array<std::uint32_t, kUnitTypeSlots> GroupCounts{};
    std::uint32_t Kind = cmdKindNone;  // eCmdKind
    std::uint32_t ValueArgCount = 0;
    std::array<ValueArgRecord, kValueArgSlots> ValueArgs;
};

// A value block written whole in a row of the dictionary's own data; steps from the spec's
// resolution, or a text box's length, or the number of values.
ValueArgRecord BuildValueArg(const rows::ValueSpec& spec);

// The 193 commands in table order.
std::span<const CommandRecord> CommandTable();

// The first command with the id; null for none.
const CommandRecord* FindCommandById(std::int32_t id);
// The first command whose name equals the text ignoring case; null for an empty text or none.
const CommandRecord* FindCommandByName(std::u16string_view name);
// The command's group list on unit types 0-10; empty for a null command or another type.
std::u16string_view CommandGroupList(const CommandRecord* command, std::int32_t unitType);
std::u16string_view CommandGroupListByName(std::int32_t unitType, std::u16string_view name);
// The value block of item 0-4; null for a null command or another item.
const ValueArgRecord* CommandValueArg(const CommandRecord* command, std::int32_t item);

}  // namespace dict
