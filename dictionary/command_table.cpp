/*
 * Builds the table of commands by joining the dictionary's rows with the service's command lines,
 * and answers lookups in it. BuildTable walks the rows: a shared row whose id and name match a
 * service command goes through BuildShared, which takes description, groups and value ranges from
 * the service and lets the row override them; the others go through BuildOwn, which uses the row
 * alone. Both fill group lists and value blocks first and compose the argument description from
 * them last. The finished table is a function-local static that does not change, so pointers and
 * views from the lookups stay good while it lives.
 */
#include "dictionary/command_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "dictionary/command_rows.h"
#include "dictionary/range_list.h"
#include "dictionary/unit_types.h"
#include "service/codec/cmd_table_data.h"

namespace dict {
namespace {

using cmd_data::Line;
using rows::Row;
using rows::ValueSpec;

constexpr std::u16string_view kNoGroups = u",";
// Counted in UTF-16 units over the joined text, so the cut can fall in the middle of a line.
constexpr std::size_t kArgumentDescriptionLimit = 511;

// The service's model bit of unit types 3 to 8; the other unit types are the dictionary's own.
constexpr std::uint8_t kModelBits[kUnitTypeSlots] = {0,
                                                     0,
                                                     0,
                                                     cmd_data::kJyr,
                                                     cmd_data::kPlux,
                                                     cmd_data::kMerq,
                                                     cmd_data::kQz,
                                                     cmd_data::kSarn,
                                                     cmd_data::kKasdre,
                                                     0,
                                                     0,
                                                     0};

// A command of the service's data: its command line and the argument lines after it.
struct ServiceCommand {
    // Both members point into the service's line list and own nothing.
    const Line* command = nullptr;
    std::span<const Line> args;
};

// The first command line with the id decides. If its name differs, compared with case, the search
// ends with no result and the row is built from its own data, so a reused id cannot bring in
// another command's arguments.
std::optional<ServiceCommand> FindServiceCommand(std::int32_t id, std::u16string_view name) {
    const std::span<const Line> lines = cmd_data::CommandLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].isCommand || lines[i].number != id) {
            continue;
        }
        if (Widen(lines[i].name) != name) {
            return std::nullopt;
        }
        // The arguments are the lines up to the next command line or the end of the list. With the
        // command at index 10 and the next one at 13, end is 13 and the subspan starts at 11 with
        // 2 lines.
        std::size_t end = i + 1;
        while (end < lines.size() && !lines[end].isCommand) {
            ++end;
        }
        return ServiceCommand{&lines[i], lines.subspan(i + 1, end - i - 1)};
    }
    return std::nullopt;
}

bool IsChannelKind(eArgType kind) {
    return kind == ARG_CHANNEL || kind == ARG_CHANNELALL;
}

bool IsDecimalKind(eArgType kind) {
    return kind == ARG_FLOATING || kind == ARG_UFLOATING || kind == ARG_FREQUENCY ||
           kind == ARG_GAINSLOPE || kind == ARG_BANDSUB;
}

// Kinds that are in neither this list nor IsDecimalKind, apart from ARG_RAMPTARGET, end in
// DeriveValues as text without a value list, unless the line has explicit values.
bool IsIntegerKind(eArgType kind) {
    switch (kind) {
        case ARG_INTEGER:
        case ARG_UINTEGER:
        case ARG_HEXINT:
        case ARG_CHANNEL:
        case ARG_CHANNELALL:
        case ARG_WILDCARD:
        case ARG_NODE:
        case ARG_FILTERTYPE:
        case ARG_MATRIXSTATUS:
        case ARG_QVXTIMET:
            return true;
        default:
            return false;
    }
}

// The kinds whose values the command record carries alone; the others take their lists from a
// command object.
bool RecordHoldsValues(eCmdKind kind) {
    return kind == cmdKindNone || kind == cmdKindSigGen || kind == cmdKindGPIOStatus;
}

// Looks at the first argument alone; a channel kind further back counts as a value.
bool HasChannelArg(const ServiceCommand& service) {
    return !service.args.empty() && IsChannelKind(service.args.front().kind);
}

// Whether the line names its group itself: a group argument right after its channel, unless
// the command's group is fixed (then such an argument is a value, as REFSEL's reference group).
bool HasGroupArg(const ServiceCommand& service) {
    if (service.command->fixedGroup != 0) {
        return false;
    }
    // The group is expected at index 1 behind a channel and at index 0 without one.
    const std::size_t at = HasChannelArg(service) ? 1 : 0;
    return at < service.args.size() && service.args[at].kind == ARG_GROUP;
}

// The value arguments: those after the command's own channel and group, fillers skipped.
std::vector<const Line*> ValueLines(const ServiceCommand& service) {
    // For the arguments channel, group, integer, undefined, first is 2 and the result holds the
    // integer alone. A group argument of a command with a fixed group is not counted here and so
    // stays among the values.
    std::size_t first = (HasChannelArg(service) ? 1 : 0) + (HasGroupArg(service) ? 1 : 0);
    std::vector<const Line*> values;
    for (std::size_t i = first; i < service.args.size(); ++i) {
        if (service.args[i].kind != ARG_UNDEFINED) {
            values.push_back(&service.args[i]);
        }
    }
    return values;
}

// Writes the first|last form that StepsOf takes apart again: -20 and 20 give "-20.0|20.0" with
// decimals and "-20|20" without. Without decimals the limits are rounded to whole numbers.
std::u16string RangeText(double min, double max, bool decimals) {
    char text[96];
    if (decimals) {
        std::snprintf(text, sizeof text, "%.1f|%.1f", min, max);
    } else {
        std::snprintf(text, sizeof text, "%.0f|%.0f", min, max);
    }
    return Widen(text);
}

// Data type and values of a service argument.
void DeriveValues(const Line& arg, const ValueSpec& spec, ValueArgRecord& block) {
    // The order of the tests matters. A text box has no value list whatever the service says, and
    // an explicit list wins over the limits and makes the type text, even for a numeric kind.
    if (spec.ctrl == ctrlType_Textbox) {
        block.DataType = cmdArgTypeStr;
        block.Values.clear();
    } else if (!arg.values.empty()) {
        block.DataType = cmdArgTypeStr;
        block.Values = Widen(arg.values);
    } else if (IsDecimalKind(arg.kind)) {
        block.DataType = cmdArgTypeFloat;
        block.Values = RangeText(arg.min, arg.max, true);
    } else if (arg.kind == ARG_RAMPTARGET) {
        // The blank variant marks a ramp target as an argument that may be left empty.
        block.DataType = cmdArgTypeBlankInt;
        block.Values = RangeText(arg.min, arg.max, false);
    } else if (IsIntegerKind(arg.kind)) {
        block.DataType = cmdArgTypeInt;
        block.Values = RangeText(arg.min, arg.max, false);
    } else {
        block.DataType = cmdArgTypeStr;
        block.Values.clear();
    }
}

// Reads the data type, control and values of the block, so callers set these first.
std::int32_t StepsOf(const ValueArgRecord& block, const ValueSpec& spec) {
    if (block.CtrlType == ctrlType_Textbox) {
        // For a text box the spec's step field carries the longest text, not a resolution.
        return static_cast<std::int32_t>(spec.step);
    }
    if (block.CtrlType == ctrlType_Static) {
        return 0;
    }
    // Clearing the blank bit lets the optional types count as numeric too: cmdArgTypeBlankInt is
    // 18, and 18 without 16 is 2, cmdArgTypeInt.
    const bool numeric = (block.DataType & ~cmdArgTypeBlank) == cmdArgTypeInt ||
                         (block.DataType & ~cmdArgTypeBlank) == cmdArgTypeFloat;
    const std::vector<std::u16string_view> items = SplitText(block.Values, u',');
    if (numeric && items.size() == 1) {
        const std::size_t bar = items[0].find(u'|');
        if (bar != std::u16string_view::npos) {
            const auto lo = TextToFloat(items[0].substr(0, bar));
            const auto hi = TextToFloat(items[0].substr(bar + 1));
            if (lo && hi && spec.step > 0) {
                // The range "-20.0|20.0" with step 0.5 gives 40 / 0.5 = 80 steps. Rounding is
                // needed because a quotient of decimal fractions can land just below the whole
                // number, where a plain cast would lose a step.
                return static_cast<std::int32_t>(std::lround((*hi - *lo) / spec.step));
            }
        }
    }
    // Lists of several items, text values, limits that do not parse and a step of zero or less end
    // here and are counted by value.
    return static_cast<std::int32_t>(ExpandRangeList(block.Values).count);
}

}  // namespace

ValueArgRecord BuildValueArg(const ValueSpec& spec) {
    ValueArgRecord block;
    block.DataType = spec.dataType;
    block.CtrlType = spec.ctrl;
    block.Values = spec.values;
    block.Label = spec.label;
    block.ValueDescription = spec.help;
    block.Steps = StepsOf(block, spec);
    return block;
}

namespace {

// A value block of a shared command: the service's argument with the row's editor facts.
ValueArgRecord SharedBlock(const Line& arg, const ValueSpec& spec, eCmdKind kind) {
    // Label and help come from the row where it has them, else from the service. Type and values
    // are derived first and then overridden by the row, so the overrides have to stay below the
    // derivation.
    ValueArgRecord block;
    block.CtrlType = spec.ctrl;
    block.Label = spec.label.empty() ? Widen(arg.name) : std::u16string(spec.label);
    block.ValueDescription = spec.help.empty() ? Widen(arg.text) : std::u16string(spec.help);
    if (RecordHoldsValues(kind)) {
        DeriveValues(arg, spec, block);
    } else {
        // A new block starts with "," as its values, so the list has to be emptied explicitly
        // where a command object supplies it.
        block.Values.clear();
        block.DataType = cmdArgTypeStr;
    }
    if (spec.dataType != cmdArgTypeNone) {
        block.DataType = spec.dataType;
    }
    // The separate flag lets a row replace the derived list even with an empty one.
    if (spec.hasValues) {
        block.Values = spec.values;
    }
    // Counted last, so that the steps match the overridden type and values.
    block.Steps = StepsOf(block, spec);
    return block;
}

// Replaces each "{ch}" mark, so "Mute {ch}" becomes "Mute a channel". The search restarts from the
// front after a replacement and ends because the inserted words do not contain the mark.
std::u16string DescriptionOf(std::string_view text) {
    std::string description(text);
    constexpr std::string_view kChannel = "{ch}";
    for (std::size_t at = description.find(kChannel); at != std::string::npos;
         at = description.find(kChannel)) {
        description.replace(at, kChannel.size(), "a channel");
    }
    return Widen(description);
}

// Keeps the order of the letters and drops those that name no group. The pointers lead into the
// group table, which is why Ordered can compare groups by pointer.
std::vector<const GroupRecord*> LettersToGroups(std::u16string_view letters) {
    std::vector<const GroupRecord*> groups;
    for (const std::u16string_view letter : SplitText(letters, u',')) {
        if (const GroupRecord* group = FindGroupByName(letter)) {
            groups.push_back(group);
        }
    }
    return groups;
}

// The service's group letters as the dictionary's groups, through their codes.
std::vector<const GroupRecord*> ServiceGroups(std::string_view letters) {
    // Each character is one service letter. It is translated to a code and looked up by id, not by
    // letter, so the two sides need not use the same letters; a letter without a code or a group
    // is dropped.
    std::vector<const GroupRecord*> groups;
    for (const char letter : letters) {
        for (const cmd_data::Letter& data : cmd_data::DataGroupLetters()) {
            if (data.letter == letter) {
                if (const GroupRecord* group = FindGroupById(data.code)) {
                    groups.push_back(group);
                }
            }
        }
    }
    return groups;
}

// The groups in the order of `order`, or of the group table when it is empty.
std::vector<const GroupRecord*> Ordered(const std::vector<const GroupRecord*>& groups,
                                        std::u16string_view order) {
    std::vector<const GroupRecord*> sequence = LettersToGroups(order);
    if (sequence.empty()) {
        for (const GroupRecord& group : GroupTable()) {
            sequence.push_back(&group);
        }
    }
    std::vector<const GroupRecord*> ordered;
    for (const GroupRecord* group : sequence) {
        if (std::find(groups.begin(), groups.end(), group) != groups.end()) {
            ordered.push_back(group);
        }
    }
    return ordered;
}

void FillGroupLists(CommandRecord& record,
                    const std::vector<const GroupRecord*>& groups,
                    const std::array<bool, kUnitTypeSlots>& known) {
    for (std::size_t t = 0; t < kUnitTypeSlots; ++t) {
        std::u16string list;
        std::uint32_t count = 0;
        for (const GroupRecord* group : groups) {
            if (!known[t] || t >= 11 || group->ChannelCounts[t] == 0) {
                continue;
            }
            if (count > 0) {
                list += u',';
            }
            list += group->Letter;
            ++count;
        }
        record.GroupLists[t] = count > 0 ? list : std::u16string(kNoGroups);
        record.GroupCounts[t] = count;
    }
}

// Collects the letters of unit types 0 to 10 in order of first appearance, without repeats: "I,O"
// on one type and "I,F" on a later one give I, O, F, shown as "Group: I Inputs, O Outputs, F
// Fader".
std::u16string GroupLine(const CommandRecord& record) {
    std::vector<std::u16string_view> letters;
    for (std::size_t t = 0; t < 11; ++t) {
        for (const std::u16string_view letter : SplitText(record.GroupLists[t], u',')) {
            if (std::find(letters.begin(), letters.end(), letter) == letters.end()) {
                letters.push_back(letter);
            }
        }
    }
    if (letters.empty()) {
        return {};
    }
    std::u16string line = record.HasConstGroup ? u"Group (fixed): " : u"Group: ";
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (i > 0) {
            line += u", ";
        }
        line += letters[i];
        if (const GroupRecord* group = FindGroupByName(letters[i])) {
            line += u" ";
            line += group->Description;
        }
    }
    return line;
}

// Reads the channel flags, group lists and value blocks of the record, so it has to run after they
// and ValueArgCount are filled in.
std::u16string ArgumentDescriptionOf(const CommandRecord& record) {
    std::vector<std::u16string> lines;
    if (std::u16string groups = GroupLine(record); !groups.empty()) {
        lines.push_back(std::move(groups));
    }
    if (record.HasChannel) {
        lines.emplace_back(record.HasDiscreteChannel
                               ? u"Channel: one channel of the group"
                               : u"Channel: a channel of the group, * for all");
    }
    for (std::size_t i = 0; i < record.ValueArgCount; ++i) {
        const ValueArgRecord& block = record.ValueArgs[i];
        std::u16string line = block.Label;
        if (!block.ValueDescription.empty()) {
            line += u": " + block.ValueDescription;
        }
        lines.push_back(std::move(line));
    }
    std::u16string text;
    for (const std::u16string& line : lines) {
        if (!text.empty()) {
            text += u"\r\n";
        }
        text += line;
    }
    if (text.size() > kArgumentDescriptionLimit) {
        text.resize(kArgumentDescriptionLimit);
    }
    return text;
}

CommandRecord BuildShared(const Row& row, const ServiceCommand& service) {
    CommandRecord record;
    record.Id = row.id;
    record.Name = row.name;
    record.Kind = row.kind;
    record.Description = DescriptionOf(service.command->description);
    record.HasChannel = HasChannelArg(service);
    // ARG_CHANNEL takes one channel; the other channel kind, ARG_CHANNELALL, leaves this false and
    // the help text then mentions * for all.
    record.HasDiscreteChannel = record.HasChannel && service.args.front().kind == ARG_CHANNEL;
    record.HasConstGroup = !HasGroupArg(service);

    // With the flag, the row's letters replace the service's groups. Without it they merely order
    // and filter them, and an empty text means the order of the group table.
    const bool override = (row.flags & rows::kGroupsOverride) != 0;
    const std::vector<const GroupRecord*> groups =
        override ? LettersToGroups(row.groups)
                 : Ordered(ServiceGroups(service.command->groups), row.groups);
    std::array<bool, kUnitTypeSlots> known{};
    for (std::size_t t = 0; t < kUnitTypeSlots; ++t) {
        // Unit types 3 to 8 follow the service's model mask, the rest the row's own mask: type 9
        // is known when bit 512 is set in row.types. This holds for overridden groups as well.
        known[t] = kModelBits[t] != 0 ? (service.command->models & kModelBits[t]) != 0
                                      : (row.types & (1u << t)) != 0;
    }
    FillGroupLists(record, groups, known);

    const std::vector<const Line*> args = ValueLines(service);
    for (std::size_t i = 0; i < row.valueCount; ++i) {
        // The row decides how many blocks there are. With valueCount 3 and two service arguments,
        // blocks 0 and 1 are merged and block 2 comes from the row alone; surplus service
        // arguments are ignored. valueCount must not exceed kValueArgSlots.
        record.ValueArgs[i] = i < args.size() ? SharedBlock(*args[i], row.values[i], row.kind)
                                              : BuildValueArg(row.values[i]);
    }
    record.ValueArgCount = row.valueCount;
    record.ArgumentDescription = ArgumentDescriptionOf(record);
    return record;
}

// Also serves shared rows for which no matching service command was found. Groups keep the order
// written in the row.
CommandRecord BuildOwn(const Row& row) {
    CommandRecord record;
    record.Id = row.id;
    record.Name = row.name;
    record.Kind = row.kind;
    record.Description = row.description;
    record.HasChannel = (row.flags & rows::kChannel) != 0;
    record.HasConstGroup = (row.flags & rows::kConstGroup) != 0;
    record.HasDiscreteChannel = (row.flags & rows::kDiscrete) != 0;
    std::array<bool, kUnitTypeSlots> known{};
    for (std::size_t t = 0; t < kUnitTypeSlots; ++t) {
        known[t] = (row.types & (1u << t)) != 0;
    }
    FillGroupLists(record, LettersToGroups(row.groups), known);
    for (std::size_t i = 0; i < row.valueCount; ++i) {
        record.ValueArgs[i] = BuildValueArg(row.values[i]);
    }
    record.ValueArgCount = row.valueCount;
    record.ArgumentDescription = ArgumentDescriptionOf(record);
    return record;
}

// Yields one record per row in row order, which decides the command that wins when a lookup could
// match several.
std::vector<CommandRecord> BuildTable() {
    std::vector<CommandRecord> table;
    table.reserve(rows::CommandRows().size());
    for (const Row& row : rows::CommandRows()) {
        const std::optional<ServiceCommand> service =
            row.shared ? FindServiceCommand(row.id, row.name) : std::nullopt;
        table.push_back(service ? BuildShared(row, *service) : BuildOwn(row));
    }
    return table;
}

}  // namespace

std::span<const CommandRecord> CommandTable() {
    static const std::vector<CommandRecord> table = BuildTable();
    return table;
}

const CommandRecord* FindCommandById(std::int32_t id) {
    for (const CommandRecord& command : CommandTable()) {
        if (command.Id == id) {
            return &command;
        }
    }
    return nullptr;
}

const CommandRecord* FindCommandByName(std::u16string_view name) {
    if (name.empty()) {
        return nullptr;
    }
    // A client asks one command many questions in a row, each looked up by its name.
    thread_local const CommandRecord* last = nullptr;
    // This test respects case while the scan below ignores it, so another spelling just takes the
    // slower way to the same record. The pointer can be kept because the table does not change,
    // and being per thread it needs no lock. A failed lookup leaves it as it was.
    if (last && last->Name == name) {
        return last;
    }
    for (const CommandRecord& command : CommandTable()) {
        if (EqualNoCase(command.Name, name)) {
            last = &command;
            return &command;
        }
    }
    return nullptr;
}

std::u16string_view CommandGroupList(const CommandRecord* command, std::int32_t unitType) {
    if (!command || !IsTableUnitType(unitType)) {
        return {};
    }
    return command->GroupLists[static_cast<std::size_t>(unitType)];
}

std::u16string_view CommandGroupListByName(std::int32_t unitType, std::u16string_view name) {
    return CommandGroupList(FindCommandByName(name), unitType);
}

// Slots past the command's ValueArgCount are not null: item 3 of a command with two arguments is a
// default block with type cmdArgTypeNone and values ",". Callers that need real arguments have to
// check the count.
const ValueArgRecord* CommandValueArg(const CommandRecord* command, std::int32_t item) {
    if (!command || item < 0 || item >= static_cast<std::int32_t>(kValueArgSlots)) {
        return nullptr;
    }
    return &command->ValueArgs[static_cast<std::size_t>(item)];
}

}  // namespace dict
