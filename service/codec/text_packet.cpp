/*
 * Converts commands between a text line and a binary packet, guided by the argument descriptors of
 * the command table. SetCommand lays out one text per argument with its default; Parse or
 * FromBinPacket then fills these, and Format or PackArgs reads them back. Channel and group are
 * held twice, as m_channel and m_group and as argument texts, and the methods keep the two in
 * step. The device type must be set before SetCommand, since the defaults depend on it.
 */
#include "service/codec/text_packet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/text/hex.h"
#include "service/codec/arg_text.h"
#include "service/codec/bin_packet.h"
#include "service/codec/cmd_table.h"
#include "service/codec/command_numbers.h"
#include "service/store/byte_order.h"

namespace {

// The command whose last argument, if it is a channel, is read and written in hexadecimal.
constexpr std::uint16_t kCmdRefSel = 48;
constexpr std::size_t kMaxNameLength = 16;
// The largest argument area of a command: no command's arguments take more.
constexpr std::size_t kArgAreaSize = 512;

bool IsChannelKind(std::uint8_t kind) {
    return kind == ARG_CHANNEL || kind == ARG_CHANNELALL;
}

// Words of a command line: separated by spaces; a word that begins with a double quote runs to
// the next double quote, which ends it (the opening one stays part of the word).
std::vector<std::string_view> SplitWords(std::string_view text) {
    // The views point into the caller's text, which must outlive them.
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t end = 0;
        std::size_t next = 0;
        // A quote counts only at the start of a word. A missing closing quote lets the word run to
        // the end of the text, and after a closing one the next word may follow without a space.
        if (text[i] == '"') {
            end = text.find('"', i + 1);
            end = end == std::string_view::npos ? text.size() : end;
            next = end == text.size() ? end : end + 1;
        } else {
            end = text.find(' ', i);
            end = end == std::string_view::npos ? text.size() : end;
            next = end;
        }
        words.push_back(text.substr(i, end - i));
        i = next;
    }
    return words;
}

// Any size but 1 and 2 reads four bytes, so callers check IsValueSize first; StoreBySize follows
// the same rule.
std::uint32_t LoadBySize(const std::uint8_t* p, std::uint16_t size) {
    switch (size) {
        case 1:
            return p[0];
        case 2:
            return byte_order::LoadBe16(p);
        default:
            return byte_order::LoadBe32(p);
    }
}

void StoreBySize(std::uint8_t* p, std::uint16_t size, std::uint32_t value) {
    switch (size) {
        case 1:
            p[0] = static_cast<std::uint8_t>(value);
            break;
        case 2:
            byte_order::StoreBe16(p, static_cast<std::uint16_t>(value));
            break;
        default:
            byte_order::StoreBe32(p, value);
            break;
    }
}

// The reference channel of REFSEL, written in hexadecimal.
std::optional<std::uint32_t> ReadHexChannel(std::string_view text) {
    // Two digits at most keep the channel within one byte.
    if (text.size() > 2) {
        return std::nullopt;
    }
    return platform::text::ParseHexDigits(text);
}

bool IsValueSize(std::uint16_t size) {
    return size == 1 || size == 2 || size == 4;
}

}  // namespace

std::uint8_t CQVXTextPacket::Kind(std::size_t index) const {
    return CommandTable().GetDescriptorKind(m_command, static_cast<std::uint32_t>(index));
}

std::uint16_t CQVXTextPacket::Size(std::size_t index) const {
    return CommandTable().GetDescriptorSize(m_command, static_cast<std::uint32_t>(index));
}

// Finds which argument carries the command's own channel or group. Just the first two are
// considered; a channel further back is an ordinary value.
std::optional<std::size_t> CQVXTextPacket::AddressArg(bool group) const {
    // A fixed-group command carries its group itself: a group letter among its arguments names
    // something else (the reference group of REFSEL).
    if (group && m_fixedGroup) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < std::min<std::size_t>(2, m_args.size()); ++i) {
        if (group ? Kind(i) == ARG_GROUP : IsChannelKind(Kind(i))) {
            return i;
        }
    }
    return std::nullopt;
}

// A channel is read and written according to its group. That group is the fixed one for the
// address channel of a fixed-group command, else the group argument right behind the channel, else
// the command's current group.
std::int32_t CQVXTextPacket::GroupForChannel(std::size_t index) const {
    if (m_fixedGroup && AddressArg(false) == index) {
        return m_fixedGroupCode;
    }
    if (index + 1 < m_args.size() && Kind(index + 1) == ARG_GROUP) {
        return GroupCode(m_args[index + 1], m_command);
    }
    return m_group;
}

bool CQVXTextPacket::IsHexChannel(std::size_t index) const {
    return m_command == kCmdRefSel && index + 1 == m_args.size() && IsChannelKind(Kind(index));
}

void CQVXTextPacket::TakeAddressFromArgs() {
    // The group goes first because reading the channel may fall back on m_group. A channel text
    // that cannot be read leaves m_channel as it was.
    if (const auto groupArg = AddressArg(true)) {
        m_group = GroupCode(m_args[*groupArg], m_command);
    }
    if (const auto channelArg = AddressArg(false)) {
        if (const auto channel =
                ReadAddressField(m_args[*channelArg], GroupForChannel(*channelArg))) {
            m_channel = *channel;
        }
    }
}

bool CQVXTextPacket::SetCommand(std::uint16_t command) {
    if (!IsValidCmdID(command)) {
        return false;
    }
    const CQVXCmdTable& table = CommandTable();
    m_command = command;
    m_channelAddressed = table.GetChannelFlag(command) != 0;
    m_fixedGroup = table.GetFixedGroupFlag(command) != 0;
    m_fixedGroupCode = m_fixedGroup ? table.GetFixedGroup(command) : 0;
    m_channel = 0;
    m_group = m_fixedGroupCode;
    m_args.assign(table.GetDescriptorCount(command), std::string());
    for (std::size_t i = 0; i < m_args.size(); ++i) {
        const ArgDictEntry* entry =
            table.GetArgEntry(command, static_cast<std::uint32_t>(i), m_deviceType);
        // An entry belonging to another command is not used; the argument then starts empty.
        if (entry != nullptr && entry->command == command) {
            m_args[i] = entry->defaultValue;
        }
    }
    // The defaults may hold an address, which has to reach m_channel and m_group as well.
    TakeAddressFromArgs();
    return true;
}

bool CQVXTextPacket::SetArgText(std::size_t index, std::string_view text) {
    if (index >= m_args.size()) {
        return false;
    }
    m_args[index] = text;
    // Arguments from the third on cannot be the address, so they leave channel and group alone.
    if (index < 2) {
        TakeAddressFromArgs();
    }
    return true;
}

std::string CQVXTextPacket::GetArgText(std::size_t index) const {
    return index < m_args.size() ? m_args[index] : std::string();
}

std::optional<std::uint32_t> CQVXTextPacket::GetArgValue(std::size_t index) const {
    if (index >= m_args.size()) {
        return std::nullopt;
    }
    if (IsHexChannel(index)) {
        return ReadHexChannel(m_args[index]);
    }
    return ReadArgValue(Kind(index), Size(index), m_args[index], GroupForChannel(index), m_command);
}

bool CQVXTextPacket::SetArgValue(std::size_t index, std::uint32_t value) {
    if (index >= m_args.size()) {
        return false;
    }
    const std::uint8_t kind = Kind(index);
    // A value without a text form keeps the old text, yet channel and group below still follow the
    // value.
    if (auto text = FormatArgValue(kind, Size(index), value, GroupForChannel(index))) {
        m_args[index] = std::move(*text);
    }
    if (AddressArg(false) == index) {
        m_channel = static_cast<std::int32_t>(value & 0xFF);
    } else if (AddressArg(true) == index) {
        m_group = static_cast<std::int32_t>(value);
    }
    return true;
}

bool CQVXTextPacket::ArgReads(std::size_t index) const {
    const std::uint8_t kind = Kind(index);
    return kind == ARG_STRING || kind == ARG_ABSOLREL || GetArgValue(index).has_value();
}

bool CQVXTextPacket::Validate() {
    m_valid = IsValidCmdID(m_command);
    for (std::size_t i = 0; m_valid && i < m_args.size(); ++i) {
        const std::uint8_t kind = Kind(i);
        if (kind == ARG_UNDEFINED) {
            continue;
        }
        // Strings pass ArgReads whatever they hold, so the emptiness test is what refuses a blank
        // one. A ramp target may be blank as long as it still reads.
        m_valid = (kind == ARG_RAMPTARGET || !m_args[i].empty()) && ArgReads(i);
    }
    return m_valid;
}

// Gives -1 both when the command has no on/off/toggle argument and when its text cannot be read;
// SetFirstValueArg takes the same -1 as "change nothing".
std::int32_t CQVXTextPacket::GetFirstValueArg() const {
    for (std::size_t i = 0; i < m_args.size(); ++i) {
        if (Kind(i) == ARG_ONOFFTOGGLE) {
            const auto value = GetArgValue(i);
            return value ? static_cast<std::int32_t>(*value) : -1;
        }
    }
    return -1;
}

void CQVXTextPacket::SetFirstValueArg(std::int32_t value) {
    if (value == -1) {
        return;
    }
    for (std::size_t i = 0; i < m_args.size(); ++i) {
        if (Kind(i) == ARG_ONOFFTOGGLE) {
            SetArgValue(i, static_cast<std::uint32_t>(value));
            return;
        }
    }
}

// Rebuilds the line in m_text, so the returned reference shows the new content after the next
// call. It is empty for a command the table does not know.
const std::string& CQVXTextPacket::Format() {
    m_text.clear();
    std::string_view name;
    if (!IsValidCmdID(m_command) || FAILED(CommandTable().GetName(m_command, name))) {
        return m_text;
    }
    m_text.push_back('#');
    m_text.push_back(DeviceTypeChar(m_deviceType));
    m_text.push_back(DeviceIdChar(m_deviceId));
    m_text.push_back(' ');
    m_text.append(name);
    if (m_command == cmd::kPutGet) {
        m_text.push_back(' ');
        m_text.append(FormatAddressField(m_channel, m_group));
        m_text.push_back(' ');
        m_text.push_back(GroupLetter(m_group));
        return m_text;
    }
    // The group text is written before the channel, because GroupForChannel may read the group
    // from that very argument.
    if (const auto groupArg = AddressArg(true)) {
        m_args[*groupArg] = std::string(1, GroupLetter(m_group));
    }
    if (const auto channelArg = AddressArg(false)) {
        m_args[*channelArg] = FormatAddressField(m_channel, GroupForChannel(*channelArg));
    }
    for (std::size_t i = 0; i < m_args.size(); ++i) {
        if (Kind(i) != ARG_UNDEFINED) {
            m_text.push_back(' ');
            m_text.append(m_args[i]);
        }
    }
    return m_text;
}

bool CQVXTextPacket::GetText(char* buffer, std::size_t size) {
    if (buffer == nullptr || !Validate()) {
        return false;
    }
    const std::string& line = Format();
    // The NUL needs room too: a line of 20 characters takes a buffer of 21. Nothing is written
    // when it does not fit.
    if (line.size() + 1 > size) {
        return false;
    }
    std::memcpy(buffer, line.c_str(), line.size() + 1);
    return true;
}

bool CQVXTextPacket::Parse(std::string_view text) {
    m_valid = false;
    // Without a NUL, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    const std::vector<std::string_view> words = SplitWords(text);
    // The first word is exactly '#', a device type character and a device id character; the second
    // is the command name.
    if (words.size() < 2 || words[0].size() != 3 || words[0][0] != '#' || words[1].empty() ||
        words[1].size() > kMaxNameLength) {
        return false;
    }
    const auto deviceType = ReadDeviceTypeChar(words[0][1]);
    const auto deviceId = ReadDeviceIdChar(static_cast<char>(std::toupper(words[0][2])));
    std::uint16_t command = 0;
    if (!deviceType || !deviceId || FAILED(CommandTable().FindByName(words[1], command))) {
        return false;
    }
    // Set before SetCommand, which picks the default arguments by device type. From here on a
    // failed parse leaves the object changed, with m_valid false.
    m_deviceType = *deviceType;
    m_deviceId = *deviceId;
    if (!SetCommand(command)) {
        return false;
    }
    std::size_t index = 0;
    for (std::size_t w = 2; w < words.size(); ++w, ++index) {
        // Undefined arguments take no word: with an undefined second argument, the second value
        // word fills the third. Missing words leave defaults in place, and a surplus word runs
        // past the last argument and fails.
        while (index < m_args.size() && Kind(index) == ARG_UNDEFINED) {
            ++index;
        }
        if (!SetArgText(index, words[w])) {
            return false;
        }
    }
    // Checked after all words are placed, since reading a channel may depend on the group argument
    // that follows it.
    for (std::size_t i = 0; i < m_args.size(); ++i) {
        if (!ArgReads(i)) {
            return false;
        }
    }
    m_valid = true;
    return true;
}

bool CQVXTextPacket::PackArgs(std::vector<std::uint8_t>& area, bool& absolute) const {
    // Starting from zeros pads short strings and fills the room of undefined arguments.
    area.assign(kArgAreaSize, 0);
    std::size_t offset = 0;
    if (m_fixedGroup) {
        area[1] = static_cast<std::uint8_t>(m_fixedGroupCode);
    }
    for (std::size_t i = 0; i < m_args.size(); ++i) {
        const std::uint8_t kind = Kind(i);
        const std::uint16_t size = Size(i);
        // The fixed group has no argument of its own, so its byte is slipped in before the second
        // one: after a one-byte channel at offset 0 it takes offset 1, and the next argument
        // starts at 2.
        if (m_fixedGroup && i == 1) {
            area[offset++] = static_cast<std::uint8_t>(m_fixedGroupCode);
        }
        if (kind == ARG_ABSOLREL) {
            // An 'R' in either case anywhere in the text means relative; anything else means
            // absolute. The result goes into the packet's flag.
            absolute = m_args[i].find_first_of("Rr") == std::string::npos;
        }
        if (offset + size > kArgAreaSize) {
            return false;
        }
        if (kind == ARG_UNDEFINED || size == 0) {
            offset += size;
            continue;
        }
        if (kind == ARG_STRING) {
            // A string that fills its field gets no NUL, which is why FromBinPacket reads it back
            // with strnlen.
            std::memcpy(area.data() + offset,
                        m_args[i].data(),
                        std::min<std::size_t>(size, m_args[i].size()));
        } else if (IsValueSize(size)) {
            const auto value = GetArgValue(i);
            if (!value) {
                return false;
            }
            StoreBySize(area.data() + offset, size, *value);
        } else {
            return false;
        }
        offset += size;
    }
    area.resize(offset);
    return true;
}

bool CQVXTextPacket::ToBinPacket(CQVXBinPacket* packet) const {
    if (packet == nullptr || !IsValidCmdID(m_command)) {
        return false;
    }
    std::vector<std::uint8_t> area;
    // Starting from the packet's own flag preserves it for commands without an absolute/relative
    // argument. Packing ends before the first setter, so a failure leaves the packet untouched.
    bool absolute = (packet->GetFlags() & kFlagAbsolute) != 0;
    if (!PackArgs(area, absolute)) {
        return false;
    }
    packet->SetDeviceType(m_deviceType);
    packet->SetDeviceId(m_deviceId);
    packet->SetCommand(m_command);
    packet->SetAbsolute(absolute);
    packet->SetArgWords(area.data(), area.size());
    return true;
}

bool CQVXTextPacket::FromBinPacket(const CQVXBinPacket* packet, bool networkOrder) {
    if (packet == nullptr) {
        return false;
    }
    // These fields are overwritten at once, so a false result does not mean the object kept its
    // former command.
    m_deviceType = packet->GetDeviceType();
    m_deviceId = packet->GetDeviceId();
    if (!SetCommand(packet->GetCommand())) {
        return false;
    }
    std::uint8_t data[kArgAreaSize];
    const std::size_t length = packet->GetData(data, sizeof data, true);
    if (!networkOrder) {
        for (std::size_t w = 0; w + 4 <= length; w += 4) {
            // Reverses each whole word: 01 02 03 04 becomes 04 03 02 01.
            byte_order::StoreLe32(data + w, byte_order::LoadBe32(data + w));
        }
    }
    if (m_command == cmd::kPutGet) {
        m_channel = packet->GetChannel();
        m_group = packet->GetGroup();
    }
    std::vector<std::uint32_t> values(m_args.size(), 0);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < m_args.size(); ++i) {
        const std::uint8_t kind = Kind(i);
        const std::uint16_t size = Size(i);
        // Steps over the fixed group byte that PackArgs inserts; both loops must advance the
        // offset alike.
        if (m_fixedGroup && i == 1) {
            ++offset;
        }
        if (kind == ARG_ABSOLREL) {
            m_args[i].assign(1, (packet->GetFlags() & kFlagAbsolute) != 0 ? 'A' : 'R');
        }
        if (kind == ARG_UNDEFINED || size == 0) {
            offset += size;
            continue;
        }
        if (offset + size > length) {
            return false;
        }
        if (kind == ARG_STRING) {
            const auto* field = reinterpret_cast<const char*>(data + offset);
            m_args[i].assign(field, strnlen(field, size));
        } else if (IsValueSize(size)) {
            values[i] = LoadBySize(data + offset, size);
            SetArgValue(i, values[i]);
        } else {
            return false;
        }
        offset += size;
    }
    // Channel texts are written again in a second pass. In the first, a group argument behind the
    // channel had not been read yet, so the text could rest on the wrong group.
    for (std::size_t i = 0; i < m_args.size(); ++i) {
        if (!IsChannelKind(Kind(i))) {
            continue;
        }
        if (IsHexChannel(i)) {
            char hex[4];
            // Channel 18 becomes "12". The mask limits the text to two digits, which fit the
            // buffer with their NUL.
            std::snprintf(hex, sizeof hex, "%X", values[i] & 0xFF);
            m_args[i] = hex;
        } else {
            m_args[i] =
                FormatAddressField(static_cast<std::int32_t>(values[i]), GroupForChannel(i));
        }
    }
    return true;
}
