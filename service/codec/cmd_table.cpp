/*
 * Turns the flat list from CommandLines(), where a command line is followed by its argument lines,
 * into lookups by command number. The constructor fills the rows and one shared descriptor array,
 * then InitDescriptorTables builds the dictionaries, with channel texts and limits fitted to each
 * model's channel counts. The getters only read these tables. Serialize writes rows, descriptors
 * and letter lists as a big-endian byte image. CommandTable() hands out one shared instance.
 */
#include "service/codec/cmd_table.h"

#include <algorithm>
#include <cstdio>

#include "service/codec/cmd_table_data.h"
#include "service/codec/unit_models.h"
#include "service/store/byte_order.h"

namespace {

constexpr std::size_t kNameBytes = 15;
constexpr std::size_t kImageHeaderBytes = 6;
// 2 bytes of words, 15 of name, 1 of channel, 2 of descriptor count and 3 single bytes make 23.
// Serialize writes at fixed offsets inside this, so both must change together.
constexpr std::size_t kImageRowBytes = 23;
constexpr std::size_t kImageDescriptorBytes = 3;
constexpr std::size_t kImagePairBytes = 3;
// Argument indexes are kept in one byte, so a real index must stay below this marker.
constexpr std::uint8_t kNoDependency = 255;

// Channel counts of a unit model, as its unit object builds its children.
using Model = unit_model::ChannelCounts;

// The models with a dictionary of their own, in the order of the dictionaries; the Sarn's
// dictionary also serves every other device type.
struct DictionaryModel {
    std::uint32_t deviceType;
    std::uint8_t bit;
};

constexpr DictionaryModel kModels[] = {
    {1, cmd_data::kJyr},
    {2, cmd_data::kPlux},
    {3, cmd_data::kMerq},
    {10, cmd_data::kQz},
    {16, cmd_data::kKasdre},
    {13, cmd_data::kSarn},
};

// Index of the fallback in kModels. DictionaryFor searches only the entries before it, so the
// fallback has to stay last.
constexpr std::size_t kGenericDictionary = 5;

// Folds only ASCII a to z, whatever the locale: 'b' (98) becomes 'B' (66). Other bytes must match
// exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        if (upper(a[i]) != upper(b[i])) {
            return false;
        }
    }
    return true;
}

// One channel of a group as a text command writes it, with its number.
struct ChannelText {
    int number;
    std::string text;
};

// Gives the channel as a text command writes it. G has digits up to 4 and letters from 5 (5 + 60 =
// 65, 'A'); P starts at 'A' for channel 1 and E at 'O' (1 + 78 = 79).
std::string AddressText(char group, int channel) {
    switch (group) {
        case 'G':
            return channel >= 5 ? std::string(1, static_cast<char>(channel + 60))
                                : std::to_string(channel);
        case 'P':
            return std::string(1, static_cast<char>(channel + 64));
        case 'E':
            return std::string(1, static_cast<char>(channel + 78));
        default:
            return std::to_string(channel);
    }
}

// First and last channel of a group on a model; none when the model lacks the group.
std::pair<int, int> ChannelRange(const Model& model, char group) {
    // A count of 0 gives last = first - 1, the empty range that HasGroup tests for.
    switch (group) {
        case 'M':
            return {1, model.mics};
        case 'L':
            // With firstLine 9 and 4 lines the range is 9 to 12.
            return {model.firstLine, model.firstLine + model.lines - 1};
        case 'I':
            return {1, model.mics + model.lines};
        case 'O':
            return {1, model.outputs};
        case 'P':
            return {1, model.processing};
        case 'G':
            return {1, model.gating};
        case 'F':
            return {1, model.faders};
        case 'V':
            return {1, model.virtualRefs};
        case 'T':
            return {1, model.telcoTx};
        case 'R':
            return {1, model.telcoRx};
        case 'E':
            return {1, model.expansionAudio};
        case 'A':
            return {1, model.expansionRefs};
        case 'S':
            return {1, model.presets};
        case 'C':
            return {1, model.macros};
        case 'B':
            return {0, model.phoneBook > 0 ? 0 : -1};
        default:
            // Groups with one object of the unit (unit, GPIO, matrix, ...): channel 0.
            return {0, 0};
    }
}

bool HasGroup(const Model& model, char group) {
    auto [first, last] = ChannelRange(model, group);
    return last >= first;
}

std::string_view GroupWord(char group) {
    switch (group) {
        case 'M':
        case 'L':
        case 'I':
            return "Inputs";
        case 'O':
            return "Outputs";
        case 'P':
            return "Processing";
        case 'G':
            return "Gating groups";
        case 'F':
            return "Faders";
        case 'V':
            return "Virtual references";
        case 'T':
            return "Transmit";
        case 'R':
            return "Receive";
        case 'E':
            return "Expansion channels";
        case 'A':
            return "Expansion references";
        case 'S':
            return "Presets";
        case 'C':
            return "Macros";
        default:
            return "Object";
    }
}

std::string FormatNumber(double v, bool decimals) {
    char text[32];
    std::snprintf(text, sizeof text, decimals ? "%.2f" : "%.0f", v);
    return text;
}

bool IsDecimalKind(eArgType kind) {
    switch (kind) {
        case ARG_FLOATING:
        case ARG_UFLOATING:
        case ARG_FREQUENCY:
        case ARG_GAINSLOPE:
        case ARG_BANDSUB:
            return true;
        default:
            return false;
    }
}

bool IsChannelKind(eArgType kind) {
    return kind == ARG_CHANNEL || kind == ARG_CHANNELALL;
}

// The channel or group argument's own group letters, else the command's.
std::string_view GroupsOf(const cmd_data::Line& command, const cmd_data::Line& arg) {
    return arg.values.empty() ? command.groups : arg.values;
}

void DeriveChannelArg(const Model& model, std::string_view groups, ArgDictEntry& entry, bool all) {
    std::vector<ChannelText> channels;
    std::string description;
    std::string inputs;
    int inputsFirst = 0;
    int inputsLast = 0;
    for (char group : groups) {
        if (!HasGroup(model, group)) {
            continue;
        }
        auto [first, last] = ChannelRange(model, group);
        for (int c = first; c <= last; ++c) {
            std::string text = AddressText(group, c);
            bool known = std::any_of(channels.begin(), channels.end(), [&](const ChannelText& t) {
                return t.text == text;
            });
            if (!known) {
                channels.push_back({c, text});
            }
        }
        // Input groups only widen one common span here; it is written after the loop. A non-empty
        // inputs marks that a span exists. The span runs from the lowest first to the highest last
        // channel, so a gap between groups would not show.
        if (GroupWord(group) == "Inputs") {
            inputsFirst = inputs.empty() ? first : std::min(inputsFirst, first);
            inputsLast = inputs.empty() ? last : std::max(inputsLast, last);
            inputs = "Inputs";
            continue;
        }
        std::string segment(GroupWord(group));
        segment += ' ' + AddressText(group, first);
        if (last != first) {
            segment += '-' + AddressText(group, last);
        }
        description += (description.empty() ? "" : ", ") + segment;
    }
    if (!inputs.empty()) {
        std::string segment = inputs + ' ' + std::to_string(inputsFirst);
        if (inputsLast != inputsFirst) {
            segment += '-' + std::to_string(inputsLast);
        }
        description = segment + (description.empty() ? "" : ", ") + description;
    }
    // Numbers first in ascending order, then letters.
    std::stable_sort(
        channels.begin(), channels.end(), [](const ChannelText& a, const ChannelText& b) {
            bool aDigit = a.text[0] >= '0' && a.text[0] <= '9';
            bool bDigit = b.text[0] >= '0' && b.text[0] <= '9';
            if (aDigit != bDigit) {
                return aDigit;
            }
            // Letters are ordered by channel number too, not by alphabet. With groups PE and two
            // channels each, P gives A,B and E gives O,P; the stable sort keeps group order on
            // ties, so the result is A,O,B,P.
            return a.number < b.number;
        });
    std::string values;
    for (const ChannelText& c : channels) {
        values += (values.empty() ? "" : ",") + c.text;
    }
    if (!channels.empty()) {
        // Limits are channel numbers even where the text is a letter: P with 8 channels gives 1
        // and 8. With no channels the entry keeps the limits it came with.
        auto [low, high] = std::minmax_element(
            channels.begin(), channels.end(), [](const ChannelText& a, const ChannelText& b) {
                return a.number < b.number;
            });
        entry.min = low->number;
        entry.max = high->number;
    }
    if (all && !values.empty()) {
        values += ",*";
        description += ",*";
    }
    entry.possibleValues = values;
    entry.description = description;
    entry.defaultValue = all ? "*" : (channels.empty() ? "" : channels.front().text);
}

// Keeps the letters the model has, in the given order, and makes the first the default. If the
// model lacks P, MPL gives "M,L" and default "M"; with no letter left, both are empty.
void DeriveGroupArg(const Model& model, std::string_view groups, ArgDictEntry& entry) {
    std::string letters;
    for (char group : groups) {
        if (HasGroup(model, group)) {
            if (!letters.empty()) {
                letters += ',';
            }
            letters += group;
        }
    }
    entry.possibleValues = letters;
    entry.defaultValue = letters.substr(0, 1);
    entry.description = "Group letter: " + letters;
}

// Runs DeriveChannelArg on a throwaway entry, so command and argument descriptions word the
// channels alike. Passing false leaves out the ",*" ending.
std::string ChannelSummary(const Model& model, std::string_view groups) {
    ArgDictEntry scratch;
    DeriveChannelArg(model, groups, scratch, false);
    return scratch.description;
}

std::string DescribeCommand(const Model& model, const cmd_data::Line& command) {
    std::string text(command.description);
    auto at = text.find("{ch}");
    if (at != std::string::npos) {
        // Only the first {ch} is replaced; 4 is its length. If the model has none of the groups,
        // the placeholder simply disappears.
        text.replace(at, 4, ChannelSummary(model, command.groups));
    }
    return text;
}

// Which earlier argument decides this one's possible values.
std::uint8_t Dependency(std::span<const cmd_data::Line> args, std::size_t index) {
    const cmd_data::Line& arg = args[index];
    auto findBack = [&](auto match) -> std::uint8_t {
        // Walks back from the argument before this one and takes the nearest match. The test i-- >
        // 0 makes index 0 find nothing instead of wrapping round.
        for (std::size_t i = index; i-- > 0;) {
            if (match(args[i])) {
                return static_cast<std::uint8_t>(i);
            }
        }
        return kNoDependency;
    };
    switch (arg.kind) {
        case ARG_CHANNEL:
        case ARG_CHANNELALL:
            // A channel points forward to a group directly behind it, while that group points back
            // to the channel. The two can refer to each other, so code that follows dependencies
            // as a chain would not end.
            if (index + 1 < args.size() && args[index + 1].kind == ARG_GROUP) {
                return static_cast<std::uint8_t>(index + 1);
            }
            return kNoDependency;
        case ARG_GROUP:
            if (index > 0 && IsChannelKind(args[index - 1].kind)) {
                return static_cast<std::uint8_t>(index - 1);
            }
            return kNoDependency;
        case ARG_FILTERTYPE:
        case ARG_NODE:
        case ARG_MATRIXSTATUS:
        case ARG_METERTYPE:
            return findBack([](const cmd_data::Line& a) { return a.kind == ARG_GROUP; });
        case ARG_FREQUENCY:
        case ARG_GAINSLOPE:
        case ARG_BANDSUB: {
            std::uint8_t type =
                findBack([](const cmd_data::Line& a) { return a.kind == ARG_FILTERTYPE; });
            // Without an earlier filter type, the nearest earlier argument marked as a value
            // decides.
            if (type != kNoDependency) {
                return type;
            }
            return findBack([](const cmd_data::Line& a) { return a.value; });
        }
        default:
            return kNoDependency;
    }
}

ArgDictEntry MakeArgEntry(const Model& model,
                          const cmd_data::Line& command,
                          std::span<const cmd_data::Line> args,
                          std::size_t index) {
    const cmd_data::Line& arg = args[index];
    ArgDictEntry entry;
    entry.command = command.number;
    entry.name = std::string(arg.name);
    entry.min = arg.min;
    entry.max = arg.max;
    entry.dependency = Dependency(args, index);
    // A text given in the command list wins over derivation. In a derived entry arg.values holds
    // group letters (see GroupsOf); otherwise it is the list of possible values itself.
    bool derived = arg.text.empty() && (IsChannelKind(arg.kind) || arg.kind == ARG_GROUP);
    if (derived && arg.kind == ARG_GROUP) {
        DeriveGroupArg(model, GroupsOf(command, arg), entry);
        return entry;
    }
    if (derived) {
        DeriveChannelArg(model, GroupsOf(command, arg), entry, arg.kind == ARG_CHANNELALL);
        return entry;
    }
    bool decimals = IsDecimalKind(arg.kind);
    entry.description = std::string(arg.text);
    entry.possibleValues = std::string(arg.values);
    // A given list of values takes precedence over the range. Limits 0 and 20 give "0.00...20.00"
    // for decimal kinds and "0...20" for others; equal limits leave the values empty.
    if (entry.possibleValues.empty() && arg.max > arg.min) {
        entry.possibleValues =
            FormatNumber(arg.min, decimals) + "..." + FormatNumber(arg.max, decimals);
    }
    entry.defaultValue = std::string(arg.defaultValue);
    if (entry.defaultValue.empty() && arg.kind != ARG_RAMPTARGET && arg.max > arg.min) {
        entry.defaultValue = FormatNumber(arg.min, decimals);
    }
    return entry;
}

}  // namespace

// Walks the lines once. A command line selects its row and notes where its descriptors begin; the
// argument lines after it append there, so a command's descriptors lie side by side. The list must
// open with a command line, because argument lines write through row. at() throws
// std::out_of_range for a number beyond the rows.
CQVXCmdTable::CQVXCmdTable() {
    std::span<const cmd_data::Line> lines = cmd_data::CommandLines();
    Row* row = nullptr;
    for (const cmd_data::Line& line : lines) {
        if (line.isCommand) {
            row = &m_rows.at(line.number);
            row->words = line.words;
            row->name = line.name;
            row->channel = line.channel;
            row->fixedGroupFlag = line.fixedGroup != 0 ? 1 : 0;
            row->fixedGroup = line.fixedGroup;
            row->cls = line.cls;
            // With 10 descriptors already stored this is 10, and FindDescriptor finds the
            // command's third argument at 10 + 2 = 12.
            row->firstDescriptor = static_cast<std::uint16_t>(m_descriptors.size());
            continue;
        }
        m_descriptors.push_back({line.kind, line.size, line.value});
        ++row->descriptorCount;
    }
    m_descriptorTotal = m_descriptors.size();
    std::size_t pairs = cmd_data::GroupLetters().size() + cmd_data::MeterTypeLetters().size();
    // Allows 26 bytes a row and 4 a descriptor where the image uses 23 and 3, so the estimate is
    // larger than GetImageSize().
    m_sizeEstimate = kImageHeaderBytes + 26 * m_rows.size() + 4 * m_descriptorTotal + 2 + 2 * 2 +
                     kImagePairBytes * pairs;
    InitDescriptorTables();
}

const CQVXCmdTable::Row* CQVXCmdTable::FindRow(std::uint32_t n) const {
    return n <= kHighestCommand ? &m_rows[n] : nullptr;
}

const CQVXCmdTable::Descriptor* CQVXCmdTable::FindDescriptor(std::uint32_t n,
                                                             std::uint32_t i) const {
    const Row* row = FindRow(n);
    // The check against the command's own count stops i from running on into the next command's
    // descriptors.
    if (row == nullptr || i >= row->descriptorCount) {
        return nullptr;
    }
    return &m_descriptors[row->firstDescriptor + i];
}

std::int16_t CQVXCmdTable::GetArgWords(std::uint32_t n) const {
    const Row* row = FindRow(n);
    // A row can hold -1 itself, so callers must check the range to tell the two cases apart, as
    // IsBlockCommand does.
    return row != nullptr ? row->words : -1;
}

std::uint8_t CQVXCmdTable::GetChannelFlag(std::uint32_t n) const {
    const Row* row = FindRow(n);
    return row != nullptr ? row->channel : 0;
}

std::uint8_t CQVXCmdTable::GetFixedGroupFlag(std::uint32_t n) const {
    const Row* row = FindRow(n);
    return row != nullptr ? row->fixedGroupFlag : 0;
}

std::uint8_t CQVXCmdTable::GetFixedGroup(std::uint32_t n) const {
    const Row* row = FindRow(n);
    return row != nullptr ? row->fixedGroup : 0;
}

std::uint8_t CQVXCmdTable::GetClass(std::uint32_t n) const {
    const Row* row = FindRow(n);
    return row != nullptr ? row->cls : 0;
}

std::uint16_t CQVXCmdTable::GetDescriptorCount(std::uint32_t n) const {
    const Row* row = FindRow(n);
    return row != nullptr ? row->descriptorCount : 0;
}

std::uint8_t CQVXCmdTable::GetDescriptorKind(std::uint32_t n, std::uint32_t i) const {
    const Descriptor* d = FindDescriptor(n, i);
    return d != nullptr ? d->kind : 0;
}

std::uint16_t CQVXCmdTable::GetDescriptorSize(std::uint32_t n, std::uint32_t i) const {
    const Descriptor* d = FindDescriptor(n, i);
    return d != nullptr ? d->size : 0;
}

bool CQVXCmdTable::IsValueDescriptor(std::uint32_t n, std::uint32_t i) const {
    const Descriptor* d = FindDescriptor(n, i);
    return d != nullptr && d->value;
}

HRESULT CQVXCmdTable::GetName(std::uint32_t n, std::string_view& name) const {
    // Cleared first, so a failed call leaves no old name behind. A row without a name still
    // returns S_OK, with an empty view.
    name = {};
    if (n == 0 || n > kHighestCommand) {
        return kCmdTableNotFound;
    }
    name = m_rows[n].name;
    return S_OK;
}

// Leading spaces are skipped, but trailing ones count in the comparison. The scan runs upward, so
// the lowest number wins if a name occurs twice. On failure number is left unchanged.
HRESULT CQVXCmdTable::FindByName(std::string_view text, std::uint16_t& number) const {
    std::size_t start = text.find_first_not_of(' ');
    text = start == std::string_view::npos ? std::string_view{} : text.substr(start);
    if (text.empty()) {
        return kCmdTableEmptyName;
    }
    for (std::size_t n = 0; n < m_rows.size(); ++n) {
        if (!m_rows[n].name.empty() && EqualNoCase(m_rows[n].name, text)) {
            number = static_cast<std::uint16_t>(n);
            return S_OK;
        }
    }
    return kCmdTableNotFound;
}

std::size_t CQVXCmdTable::GetImageSize() const {
    std::size_t pairs = cmd_data::GroupLetters().size() + cmd_data::MeterTypeLetters().size();
    return kImageHeaderBytes + kImageRowBytes * m_rows.size() +
           kImageDescriptorBytes * m_descriptorTotal + 2 + 2 * 2 + kImagePairBytes * pairs;
}

// The order is header, rows, descriptors, list count, both list lengths, then the letter pairs.
// The buffer must hold the larger estimate, not just the GetImageSize() bytes that get written. On
// false neither buffer nor written is touched.
bool CQVXCmdTable::Serialize(std::span<std::uint8_t> buffer, std::size_t& written) const {
    if (buffer.size() < m_sizeEstimate) {
        return false;
    }
    std::uint8_t* p = buffer.data();
    byte_order::StoreBe32(p, kVersion);
    byte_order::StoreBe16(p + 4, kHighestCommand);
    p += kImageHeaderBytes;
    for (const Row& row : m_rows) {
        byte_order::StoreBe16(p, static_cast<std::uint16_t>(row.words));
        // The zero fill pads short names. A name of 15 or more characters takes the whole field,
        // cut if longer, and has no closing zero.
        std::fill(p + 2, p + 2 + kNameBytes, std::uint8_t{0});
        std::copy_n(row.name.begin(), std::min(row.name.size(), kNameBytes), p + 2);
        p[17] = row.channel;
        byte_order::StoreBe16(p + 18, row.descriptorCount);
        p[20] = row.fixedGroupFlag;
        p[21] = row.fixedGroup;
        p[22] = row.cls;
        p += kImageRowBytes;
    }
    for (const Descriptor& d : m_descriptors) {
        p[0] = d.kind;
        byte_order::StoreBe16(p + 1, d.size);
        p += kImageDescriptorBytes;
    }
    std::span<const cmd_data::Letter> lists[] = {cmd_data::GroupLetters(),
                                                 cmd_data::MeterTypeLetters()};
    byte_order::StoreBe16(p, 2);
    p += 2;
    for (auto list : lists) {
        byte_order::StoreBe16(p, static_cast<std::uint16_t>(list.size()));
        p += 2;
    }
    for (auto list : lists) {
        for (const cmd_data::Letter& pair : list) {
            p[0] = static_cast<std::uint8_t>(pair.letter);
            byte_order::StoreBe16(p + 1, pair.code);
            p += kImagePairBytes;
        }
    }
    written = static_cast<std::size_t>(p - buffer.data());
    return true;
}

void CQVXCmdTable::InitDescriptorTables() {
    std::span<const cmd_data::Line> lines = cmd_data::CommandLines();
    for (std::size_t m = 0; m < m_dictionaries.size(); ++m) {
        // Each device type in kModels must have a unit model, since its counts are read at once.
        const Model& model = unit_model::FindUnitModelByDeviceType(kModels[m].deviceType)->counts;
        Dictionary& dict = m_dictionaries[m];
        // Entries are collected first and slotted afterwards, so the vectors no longer move.
        std::vector<std::pair<std::uint16_t, std::size_t>> argumentPositions;
        for (std::size_t at = 0; at < lines.size(); ++at) {
            const cmd_data::Line& command = lines[at];
            std::size_t count = 0;
            // Counts the argument lines up to the next command. For a command at 0 with 3
            // arguments, count is 3, at moves to 3 below and the loop's ++at reaches the next
            // command at 4.
            while (at + 1 + count < lines.size() && !lines[at + 1 + count].isCommand) {
                ++count;
            }
            if ((command.models & kModels[m].bit) != 0) {
                dict.commands.push_back({command.number,
                                         (command.uses & cmd_data::kInMacro) != 0,
                                         (command.uses & cmd_data::kInPreset) != 0,
                                         (command.uses & cmd_data::kInGpio) != 0,
                                         DescribeCommand(model, command)});
                std::span<const cmd_data::Line> args = lines.subspan(at + 1, count);
                // Arguments from kArgsPerCommand on get no entry, which keeps a command inside its
                // own stretch of argumentSlots. Dependency still sees them through args.
                for (std::size_t i = 0; i < count && i < kArgsPerCommand; ++i) {
                    argumentPositions.emplace_back(command.number, i);
                    dict.arguments.push_back(MakeArgEntry(model, command, args, i));
                }
            }
            at += count;
        }
        // Slots start on a shared default entry, so lookups need no null check. They will point
        // into the two vectors, so nothing may be added to those from here on.
        dict.commandSlots.fill(&m_defaultCommand);
        dict.argumentSlots.assign((kHighestCommand + 1) * kArgsPerCommand, &m_defaultArgument);
        for (const CmdDictEntry& entry : dict.commands) {
            dict.commandSlots[entry.command] = &entry;
        }
        for (std::size_t i = 0; i < dict.arguments.size(); ++i) {
            // argumentPositions grew in step with dict.arguments, so one i serves both. Argument 2
            // of command 3 goes to slot 3 * kArgsPerCommand + 2.
            auto [number, index] = argumentPositions[i];
            dict.argumentSlots[number * kArgsPerCommand + index] = &dict.arguments[i];
        }
    }
}

const CQVXCmdTable::Dictionary& CQVXCmdTable::DictionaryFor(std::uint32_t deviceType) const {
    for (std::size_t m = 0; m < kGenericDictionary; ++m) {
        if (kModels[m].deviceType == deviceType) {
            return m_dictionaries[m];
        }
    }
    return m_dictionaries[kGenericDictionary];
}

std::span<const CmdDictEntry* const> CQVXCmdTable::GetDeviceTypeTable(
    std::uint32_t deviceType) const {
    return DictionaryFor(deviceType).commandSlots;
}

const CmdDictEntry& CQVXCmdTable::GetDeviceTypeEntry(std::uint32_t n,
                                                     std::uint32_t deviceType) const {
    if (n > kHighestCommand) {
        return m_defaultCommand;
    }
    return *DictionaryFor(deviceType).commandSlots[n];
}

const ArgDictEntry* CQVXCmdTable::GetArgEntry(std::uint32_t n,
                                              std::uint32_t i,
                                              std::uint32_t deviceType) const {
    // Null means an invalid number or index. An argument the command lacks gives the shared
    // default entry, so a non-null result does not prove that the argument exists.
    if (!IsValidCmdID(n) || i >= kArgsPerCommand) {
        return nullptr;
    }
    return DictionaryFor(deviceType).argumentSlots[n * kArgsPerCommand + i];
}

std::size_t CQVXCmdTable::CountKnownCommands(std::uint32_t deviceType) const {
    return DictionaryFor(deviceType).commands.size();
}

std::size_t CQVXCmdTable::CountKnownArguments(std::uint32_t deviceType) const {
    return DictionaryFor(deviceType).arguments.size();
}

const CQVXCmdTable& CommandTable() {
    // Built on the first call; C++ runs this initialization once even when several threads arrive
    // together.
    static const CQVXCmdTable table;
    return table;
}

bool IsValidCmdID(std::uint32_t n) {
    return n >= 1 && n <= 192;
}

bool IsBlockCommand(std::uint32_t n) {
    // The range check comes first because GetArgWords also returns -1 for numbers above
    // kHighestCommand, which would otherwise pass as block commands.
    return IsValidCmdID(n) && CommandTable().GetArgWords(n) == -1;
}
