/*
 * Implements the binary command packet: its header fields, its 32-bit argument words and, for
 * block commands, a run of raw bytes. SetCommand comes first, because it sizes the words from the
 * command table and decides whether word 0 holds the address; setters, Serialize and the
 * comparisons rely on both. For such commands the address exists twice, in the channel, group and
 * value fields and in word 0, and PackAddress and UnpackAddress keep the two in step. Parse and
 * Serialize convert from and to wire bytes, SameTarget and MergeInto fold queued packets, and the
 * free functions at the end build packets and split blocks.
 */
#include "service/codec/bin_packet.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "service/codec/cmd_table.h"
#include "service/codec/command_numbers.h"
#include "service/codec/hundredths.h"
#include "service/codec/text_packet.h"
#include "service/store/byte_order.h"
#include "service/store/object_record.h"

namespace {

constexpr std::uint16_t kCmdDfltm = 11;
constexpr std::uint16_t kCmdFilter = 14;
constexpr std::uint16_t kCmdGate = 19;
constexpr std::uint16_t kCmdLvl = 29;
constexpr std::uint16_t kCmdLvlReport = 30;
constexpr std::uint16_t kCmdMacro = 31;
constexpr std::uint16_t kCmdTimeLocale = 34;
constexpr std::uint16_t kCmdMtrx = 39;
constexpr std::uint16_t kCmdMtrxLvl = 40;
constexpr std::uint16_t kCmdPreset = 46;
constexpr std::uint16_t kCmdPrgString = 47;
constexpr std::uint16_t kCmdPgpio = 62;
constexpr std::uint16_t kCmdMtrx2 = 65;
constexpr std::uint16_t kCmdError = 66;
constexpr std::uint16_t kCmdFiltSel = 68;
constexpr std::uint16_t kCmdDial = 104;
constexpr std::uint16_t kCmdSftyMute = 135;
constexpr std::uint16_t kCmdLvlQuery = 156;

constexpr std::uint16_t kReportPortA = 0xFE00;
constexpr std::uint16_t kReportPortB = 0xD200;

// The unit's settings record of the site values (group 9, channel 2) is written field by field
// by the unit itself between two writes, so two writes of it are never folded into one.
constexpr std::uint8_t kSiteValuesGroup = 9;
constexpr std::uint8_t kSiteValuesChannel = 2;

// Counts living packets across threads. Relaxed order is enough because no other data is published
// through it.
std::atomic<std::int32_t> g_livePackets{0};

// Channel goes to bits 31-24, group to 23-16 and value to the low half. Channel 2, group 5, value
// -1 gives 0x0205FFFF; without the cast to 16 unsigned bits the sign extension of -1 would
// overwrite channel and group.
std::uint32_t PackWord(std::uint8_t channel, std::uint8_t group, std::int16_t value) {
    return (std::uint32_t{channel} << 24) | (std::uint32_t{group} << 16) |
           static_cast<std::uint16_t>(value);
}

std::size_t RoundUp4(std::size_t n) {
    return (n + 3) & ~std::size_t{3};
}

}  // namespace

// Sum of the big-endian 16-bit words, modulo 65536. An odd length has no such split and gives 0.
std::uint16_t PacketChecksum(const std::uint8_t* bytes, std::size_t length) {
    if (length % 2 != 0) {
        return 0;
    }
    std::uint16_t sum = 0;
    for (std::size_t offset = 0; offset + 1 < length; offset += 2) {
        // Bytes 10 and 11 hold the checksum itself. Leaving them out lets the sender sum before
        // storing it and the receiver sum the frame as it arrived.
        if (offset != 10) {
            sum = static_cast<std::uint16_t>(sum + byte_order::LoadBe16(bytes + offset));
        }
    }
    return sum;
}

// Group 1 matches 3 and 7 in either order, but 3 and 7 do not match each other, so this relation
// must not be used for sorting or as a map key.
bool GroupsMatch(std::int32_t a, std::int32_t b) {
    if (a == b || a == kAnyGroup || b == kAnyGroup) {
        return true;
    }
    auto isInputKind = [](std::int32_t g) { return g == 3 || g == 7; };
    return (a == 1 && isInputKind(b)) || (b == 1 && isInputKind(a));
}

bool MatchIntOrAny(std::int32_t a, std::int32_t b) {
    return a == b || a == -1 || b == -1;
}

// Compares low bytes, with 254 and 255 as wildcards; -1 counts as one too, since its low byte is
// 255.
bool MatchByteOrAny(std::int32_t a, std::int32_t b) {
    const std::int32_t lowA = a & 0xFF;
    const std::int32_t lowB = b & 0xFF;
    return lowA == lowB || lowA > 253 || lowB > 253;
}

// Zero is the wildcard here: a pair fails only when both numbers are nonzero and differ.
bool MatchNonZeroOrAny(std::int32_t a, std::int32_t b) {
    return a == b || a == 0 || b == 0;
}

// The wildcard is the full number 255, while equality looks at the low 16 bits. So -1 equals
// 0xFFFF but does not match everything.
bool MatchShortOrAny(std::int32_t a, std::int32_t b) {
    return (a & 0xFFFF) == (b & 0xFFFF) || a == 255 || b == 255;
}

namespace {

struct UnitTypePair {
    std::int32_t objectType;
    std::uint8_t deviceType;
};

// Searched in both directions, so each number may appear once per column. Both lookups answer 0
// for a missing entry.
constexpr UnitTypePair kUnitTypes[] = {
    {50, 3}, {51, 1}, {52, 2}, {53, 10}, {54, 13}, {55, 16}, {-2, 254}, {-1, 255}};

}  // namespace

std::uint8_t ObjectTypeToDeviceType(std::int32_t objectType) {
    for (const auto& pair : kUnitTypes) {
        if (pair.objectType == objectType) {
            return pair.deviceType;
        }
    }
    return 0;
}

std::int32_t DeviceTypeToObjectType(std::uint8_t deviceType) {
    for (const auto& pair : kUnitTypes) {
        if (pair.deviceType == deviceType) {
            return pair.objectType;
        }
    }
    return 0;
}

// Types 4 to 7 have no row in kUnitTypes and would translate to 0. Mapped first they do: 5 becomes
// 1, which gives object type 51.
std::uint8_t NormalizeDeviceType(std::uint8_t deviceType) {
    switch (deviceType) {
        case 4:
            return 16;
        case 5:
            return 1;
        case 6:
            return 2;
        case 7:
            return 3;
        default:
            return deviceType;
    }
}

CQVXBinPacket::CQVXBinPacket() {
    g_livePackets.fetch_add(1, std::memory_order_relaxed);
}

CQVXBinPacket::~CQVXBinPacket() {
    g_livePackets.fetch_sub(1, std::memory_order_relaxed);
}

// Delegating to the default constructor counts the copy. Once that constructor has finished, the
// destructor runs even if CopyFrom throws, so the count stays balanced.
CQVXBinPacket::CQVXBinPacket(const CQVXBinPacket& other) : CQVXBinPacket() {
    CopyFrom(other);
}

std::int32_t CQVXBinPacket::GetLiveCount() {
    return g_livePackets.load(std::memory_order_relaxed);
}

// Resets every argument word to 0, so arguments must be set afterwards. An unknown command marks
// the packet invalid but leaves the old command and words in place.
bool CQVXBinPacket::SetCommand(std::uint16_t command) {
    if (!IsValidCmdID(command)) {
        m_valid = false;
        return false;
    }
    m_command = command;
    const std::int32_t words = CommandTable().GetArgWords(command);
    if (words >= 0) {
        m_args.assign(static_cast<std::size_t>(words), 0);
    } else {
        // A negative word count means the length varies. Such a packet starts with one word, or
        // with the head words for PUTGET, so that its address has a place.
        m_args.assign(command == cmd::kPutGet ? kPutGetHeadWords : 1, 0);
    }
    m_channelAddressed = CommandTable().GetChannelFlag(command) != 0;
    m_valid = true;
    return true;
}

bool CQVXBinPacket::InitSet(std::uint16_t command, std::int32_t value) {
    if (!SetCommand(command)) {
        return false;
    }
    SetQuery(false);
    if (value != 0) {
        // Word 0 is the address when the command is channel-addressed, so the value moves to word
        // 1. Zero needs no write because SetCommand has cleared the words.
        SetArg(m_channelAddressed ? 1 : 0, static_cast<std::uint32_t>(value));
    }
    return true;
}

void CQVXBinPacket::SetAddress(std::uint8_t channel, std::uint8_t group, std::int16_t value) {
    m_channel = channel;
    m_group = group;
    m_value = value;
    // For other commands word 0 is an ordinary argument and must not be overwritten by the
    // address.
    if (m_channelAddressed) {
        PackAddress();
    }
}

void CQVXBinPacket::PackAddress() {
    if (!m_args.empty()) {
        m_args[0] = PackWord(m_channel, m_group, m_value);
    }
}

// Splits word 0 the way PackWord joins it: 0x0205FFFF gives channel 2, group 5, value -1. It does
// not test for channel addressing; SetArg does so before calling, while SetArgWords and
// NormalizeAddressKinds call it for any command.
void CQVXBinPacket::UnpackAddress() {
    if (m_args.empty()) {
        return;
    }
    m_channel = static_cast<std::uint8_t>(m_args[0] >> 24);
    m_group = static_cast<std::uint8_t>(m_args[0] >> 16);
    m_value = static_cast<std::int16_t>(m_args[0] & 0xFFFF);
}

void CQVXBinPacket::SetValue(std::int16_t value) {
    m_value = value;
    if (m_channelAddressed) {
        PackAddress();
    }
}

// Replaces the upper byte and keeps the lower: value 0x1234 with 5 becomes 0x0534. Negative input
// is stored as its byte, so -1 is read back by GetValueHigh as 255.
bool CQVXBinPacket::SetValueHigh(std::int32_t v) {
    if (v < -127 || v > 255) {
        return false;
    }
    const auto low = static_cast<std::uint16_t>(m_value) & 0x00FF;
    SetValue(static_cast<std::int16_t>(((static_cast<std::uint32_t>(v) & 0xFF) << 8) | low));
    return true;
}

bool CQVXBinPacket::SetValueLow(std::int32_t v) {
    if (v < 0 || v > 255) {
        return false;
    }
    const auto high = static_cast<std::uint16_t>(m_value) & 0xFF00;
    SetValue(static_cast<std::int16_t>(high | static_cast<std::uint32_t>(v)));
    return true;
}

std::int32_t CQVXBinPacket::GetValueHigh() const {
    return (static_cast<std::uint16_t>(m_value) >> 8) & 0xFF;
}

// The low byte is read as signed, unlike the high one: 200 stored through SetValueLow comes back
// as -56.
std::int32_t CQVXBinPacket::GetValueLow() const {
    return static_cast<std::int8_t>(static_cast<std::uint16_t>(m_value) & 0xFF);
}

bool CQVXBinPacket::SetArg(std::size_t i, std::uint32_t v) {
    if (i >= m_args.size()) {
        return false;
    }
    m_args[i] = v;
    // Writing word 0 directly must also refresh the address fields, because Serialize packs them
    // over word 0 again and would undo the change.
    if (i == 0 && m_channelAddressed) {
        UnpackAddress();
    }
    return true;
}

// An index past the end reads as 0, so a missing word looks the same as a zero one.
std::uint32_t CQVXBinPacket::GetArg(std::size_t i) const {
    return i < m_args.size() ? m_args[i] : 0;
}

// Takes the low half first but stores the high half in the lower index, the order GetArg64
// expects. Both indexes are checked up front, so no half pair is ever written.
bool CQVXBinPacket::SetArgPair(std::size_t i, std::uint32_t low, std::uint32_t high) {
    if (i + 1 >= m_args.size()) {
        return false;
    }
    SetArg(i, high);
    SetArg(i + 1, low);
    return true;
}

std::uint64_t CQVXBinPacket::GetArg64(std::size_t i) const {
    return (std::uint64_t{GetArg(i)} << 32) | GetArg(i + 1);
}

bool CQVXBinPacket::SetArgScaled(std::size_t i, double x) {
    return SetArg(i, static_cast<std::uint32_t>(ToHundredths(x)));
}

// The word is taken as signed before the division: 0xFFFFFFCE is -50 and gives -0.5.
double CQVXBinPacket::GetArgScaled(std::size_t i) const {
    return static_cast<std::int32_t>(GetArg(i)) / 100.0;
}

// The bounds test must come before the other half of the word is read, since m_args is indexed
// directly here.
bool CQVXBinPacket::SetArgHigh16(std::size_t i, std::uint16_t v) {
    return i < m_args.size() && SetArg(i, (std::uint32_t{v} << 16) | (m_args[i] & 0xFFFF));
}

bool CQVXBinPacket::SetArgLow16(std::size_t i, std::uint16_t v) {
    return i < m_args.size() && SetArg(i, (m_args[i] & 0xFFFF0000u) | v);
}

std::uint16_t CQVXBinPacket::GetArgHigh16(std::size_t i) const {
    return static_cast<std::uint16_t>(GetArg(i) >> 16);
}

std::uint16_t CQVXBinPacket::GetArgLow16(std::size_t i) const {
    return static_cast<std::uint16_t>(GetArg(i));
}

// The first byte is the most significant: 1, 2, 3, 4 gives 0x01020304.
bool CQVXBinPacket::SetArgBytes(
    std::size_t i, std::uint8_t b3, std::uint8_t b2, std::uint8_t b1, std::uint8_t b0) {
    const std::uint8_t bytes[4] = {b3, b2, b1, b0};
    return SetArg(i, byte_order::LoadBe32(bytes));
}

void CQVXBinPacket::GetArgBytes(
    std::size_t i, std::uint8_t& b3, std::uint8_t& b2, std::uint8_t& b1, std::uint8_t& b0) const {
    std::uint8_t bytes[4];
    byte_order::StoreBe32(bytes, GetArg(i));
    b3 = bytes[0];
    b2 = bytes[1];
    b1 = bytes[2];
    b0 = bytes[3];
}

// Fills a field of n bytes, rounded up to whole words: n = 5 takes 2 words, and the rest of the 8
// bytes becomes 0. A text that fills all n bytes gets no terminator, so readers must pass the same
// n.
bool CQVXBinPacket::SetArgString(std::size_t i, std::string_view text, std::size_t n) {
    const std::size_t words = (n + 3) / 4;
    // Testing i first keeps the subtraction from wrapping around.
    if (i > m_args.size() || words > m_args.size() - i) {
        return false;
    }
    std::vector<std::uint8_t> bytes(words * 4, 0);
    // find gives the largest size when there is no zero character, so it then has no effect on the
    // minimum.
    const std::size_t copied = std::min({text.size(), n, text.find('\0')});
    std::memcpy(bytes.data(), text.data(), copied);
    for (std::size_t w = 0; w < words; ++w) {
        SetArg(i + w, byte_order::LoadBe32(bytes.data() + 4 * w));
    }
    return true;
}

std::string CQVXBinPacket::GetArgString(std::size_t i, std::size_t n) const {
    const std::size_t words = i < m_args.size() ? std::min((n + 3) / 4, m_args.size() - i) : 0;
    std::vector<std::uint8_t> bytes(words * 4);
    for (std::size_t w = 0; w < words; ++w) {
        byte_order::StoreBe32(bytes.data() + 4 * w, m_args[i + w]);
    }
    const std::size_t available = std::min(n, bytes.size());
    std::string text;
    // A nonzero byte followed by a zero marks text of 16-bit characters, low byte first: 41 00 42
    // 00 reads as "AB". A one-letter byte text with zero padding also lands here and still reads
    // correctly, because the next pair is 0.
    if (available >= 2 && bytes[0] != 0 && bytes[1] == 0) {
        for (std::size_t k = 0; k + 1 < available; k += 2) {
            const std::uint16_t c = static_cast<std::uint16_t>(bytes[k] | (bytes[k + 1] << 8));
            if (c == 0) {
                break;
            }
            text.push_back(c > 0xFF ? '?' : static_cast<char>(c));
        }
        return text;
    }
    for (std::size_t k = 0; k < available && bytes[k] != 0; ++k) {
        text.push_back(static_cast<char>(bytes[k]));
    }
    return text;
}

// Puts two characters in a word, the first in the high half: "AB" becomes 0x00410042. That byte
// order differs from the one GetArgString detects, so read it back with GetArgWideString.
bool CQVXBinPacket::SetArgWideString(std::size_t i, std::u16string_view text, std::size_t n) {
    const std::size_t words = (n + 1) / 2;
    if (i > m_args.size() || words > m_args.size() - i) {
        return false;
    }
    std::vector<std::uint16_t> chars(words * 2, 0);
    const std::size_t copied = std::min({text.size(), n, text.find(u'\0')});
    std::copy_n(text.begin(), copied, chars.begin());
    for (std::size_t w = 0; w < words; ++w) {
        SetArg(i + w, (std::uint32_t{chars[2 * w]} << 16) | chars[2 * w + 1]);
    }
    return true;
}

std::u16string CQVXBinPacket::GetArgWideString(std::size_t i, std::size_t n) const {
    std::u16string text;
    // Even positions come from the high half of a word and odd ones from the low half. Reading
    // ends at n characters, a zero character or the last word.
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t w = i + k / 2;
        if (w >= m_args.size()) {
            break;
        }
        const auto c = static_cast<char16_t>(k % 2 == 0 ? m_args[w] >> 16 : m_args[w] & 0xFFFF);
        if (c == 0) {
            break;
        }
        text.push_back(c);
    }
    return text;
}

bool CQVXBinPacket::IsToggleArg(std::size_t i) const {
    if (!m_valid) {
        return false;
    }
    const CQVXCmdTable& table = CommandTable();
    // Descriptors and words are numbered differently: the lookup is shifted by 1 for a fixed-group
    // command and by 2 for another channel-addressed one, where word 1 is therefore descriptor 3.
    std::size_t skip = 0;
    if (table.GetFixedGroupFlag(m_command) != 0) {
        skip = 1;
    } else if (m_channelAddressed) {
        skip = 2;
    }
    return table.GetDescriptorKind(m_command, static_cast<std::uint32_t>(i + skip)) ==
           ARG_ONOFFTOGGLE;
}

// Goes through the text form of the packet to find the first value argument. -1 means that the
// conversion failed.
std::int32_t CQVXBinPacket::GetToggleArg() const {
    CQVXTextPacket text;
    if (!text.FromBinPacket(this, true)) {
        return -1;
    }
    return text.GetFirstValueArg();
}

// Takes the same path as GetToggleArg and then writes the changed text packet back over this one.
// -1, the failure answer of GetToggleArg, is ignored.
void CQVXBinPacket::SetToggleArg(std::int32_t v) {
    if (v == -1) {
        return;
    }
    CQVXTextPacket text;
    if (!text.FromBinPacket(this, true)) {
        return;
    }
    text.SetFirstValueArg(v);
    text.ToBinPacket(this);
}

void CQVXBinPacket::SaveToggleArg() {
    m_savedToggleArg = GetToggleArg();
}

// A negative saved value means nothing was saved. Without clear the saved value stays and can be
// restored again.
void CQVXBinPacket::RestoreToggleArg(bool clear) {
    if (m_savedToggleArg >= 0) {
        SetToggleArg(m_savedToggleArg);
    }
    if (clear) {
        m_savedToggleArg = -1;
    }
}

// Block commands keep the bytes as they are and leave the words alone, so the head words must be
// set separately.
void CQVXBinPacket::SetData(const std::uint8_t* bytes, std::size_t n) {
    if (IsBlock()) {
        m_raw.assign(bytes, bytes + n);
        return;
    }
    SetArgWords(bytes, n);
}

// Keeps the number of words fixed by the command. A word that n does not cover completely becomes
// 0: with n = 6 and two words, the first is read and the last two bytes are ignored.
void CQVXBinPacket::SetArgWords(const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t w = 0; w < m_args.size(); ++w) {
        m_args[w] = 4 * w + 4 <= n ? byte_order::LoadBe32(bytes + 4 * w) : 0;
    }
    UnpackAddress();
}

// Returns the number of bytes written, which may be cut to capacity. Words are never split: a
// capacity of 10 yields at most 8 bytes.
std::size_t CQVXBinPacket::GetData(std::uint8_t* out, std::size_t capacity, bool noRaw) const {
    if (IsBlock() && !m_raw.empty() && !noRaw) {
        const std::size_t n = std::min(capacity, m_raw.size());
        std::memcpy(out, m_raw.data(), n);
        return n;
    }
    const std::size_t words = std::min(m_args.size(), capacity / 4);
    for (std::size_t w = 0; w < words; ++w) {
        byte_order::StoreBe32(out + 4 * w, m_args[w]);
    }
    return words * 4;
}

bool CQVXBinPacket::IsBlock() const {
    return m_valid && IsBlockCommand(m_command);
}

// Size of everything before the raw bytes: the packet header, plus the PUTGET head words or a
// single leading word where the command has one. It counts words only if they exist, which keeps
// the copy loop in Serialize within m_args.
std::size_t CQVXBinPacket::BlockHeaderSize() const {
    if (m_command == cmd::kPutGet && m_args.size() >= kPutGetHeadWords) {
        return kPutGetHeadSize;
    }
    if (m_args.empty() || (!m_channelAddressed && m_command != kCmdPgpio)) {
        return kPacketHeaderSize;
    }
    return kPacketHeaderSize + 4;
}

std::size_t CQVXBinPacket::GetWireSize(bool compact) const {
    // A query normally travels without raw bytes even if the packet holds some. LVLQUERY is the
    // exception, as its raw bytes are part of the question. Serialize repeats this condition, and
    // the two must agree or the size will not fit the contents.
    const bool rawForm = IsBlock() && !m_raw.empty() && (!IsQuery() || m_command == kCmdLvlQuery);
    if (!rawForm) {
        if (compact && m_command == kCmdMtrx2) {
            return 24;
        }
        return kPacketHeaderSize + 4 * m_args.size();
    }
    std::size_t header = BlockHeaderSize();
    // The compact PUTGET head is the packet header and one address word, the same 16 bytes after
    // which Parse finds the data when translate is set.
    if (compact && header == kPutGetHeadSize) {
        header = 16;
    }
    return header + RoundUp4(m_raw.size());
}

// Not const: it refreshes word 0 and stores the checksum in the packet. On failure nothing is
// written to out.
bool CQVXBinPacket::Serialize(std::uint8_t* out, std::size_t capacity) {
    const std::size_t n = GetWireSize(false);
    if (!m_valid || capacity < n || n > kMaxPacketSize) {
        return false;
    }
    // Clears the padding that rounds raw data up to whole words, so those bytes are defined on the
    // wire and in the checksum.
    std::memset(out, 0, n);
    out[0] = kPacketStart;
    byte_order::StoreBe16(out + 1, m_port);
    out[3] = m_flags;
    out[4] = m_deviceType;
    out[5] = m_deviceId;
    byte_order::StoreBe16(out + 6, m_command);
    // The length field counts the words after the 12-byte header. A PUTGET with 5 raw bytes has 12
    // + 12 + 8 = 32 bytes, so it holds 32 / 4 - 3 = 5.
    byte_order::StoreBe16(out + 8, static_cast<std::uint16_t>(n / 4 - 3));
    // The address fields win over word 0, which is 0 if SetCommand ran after SetAddress.
    if (m_channelAddressed) {
        PackAddress();
    }
    const bool rawForm = IsBlock() && !m_raw.empty() && (!IsQuery() || m_command == kCmdLvlQuery);
    if (rawForm) {
        const std::size_t header = BlockHeaderSize();
        for (std::size_t w = 0; kPacketHeaderSize + 4 * w < header; ++w) {
            byte_order::StoreBe32(out + kPacketHeaderSize + 4 * w, m_args[w]);
        }
        std::memcpy(out + header, m_raw.data(), m_raw.size());
    } else {
        for (std::size_t w = 0; w < m_args.size(); ++w) {
            byte_order::StoreBe32(out + kPacketHeaderSize + 4 * w, m_args[w]);
        }
    }
    // Has to come last, since it sums every other byte of the frame.
    m_checksum = PacketChecksum(out, n);
    byte_order::StoreBe16(out + 10, m_checksum);
    return true;
}

// An empty vector means that the packet could not be written; a valid one is never empty because
// it has a header.
std::vector<std::uint8_t> CQVXBinPacket::Serialize() {
    std::vector<std::uint8_t> bytes(GetWireSize(false));
    if (!Serialize(bytes.data(), bytes.size())) {
        bytes.clear();
    }
    return bytes;
}

// Makes all its checks before touching the other fields, so a refused frame leaves the old
// contents but marks the packet invalid. Bytes after the frame are ignored. The direction is not
// set here, and IsReport and IsFromUnit depend on it.
bool CQVXBinPacket::Parse(const std::uint8_t* bytes,
                          std::size_t length,
                          bool checkChecksum,
                          bool translate) {
    m_valid = false;
    if (bytes == nullptr || length < kPacketHeaderSize) {
        return false;
    }
    std::uint16_t command = byte_order::LoadBe16(bytes + 6);
    if (translate) {
        command = TranslateOldCmdID(command);
    }
    if (!IsValidCmdID(command)) {
        return false;
    }
    const std::size_t w = byte_order::LoadBe16(bytes + 8);
    const std::size_t frameLength = kPacketHeaderSize + 4 * w;
    // The length bound comes before anything reads past the header, including the checksum.
    if (w > kMaxWordCount || length < frameLength) {
        return false;
    }
    const std::int32_t tableWords = CommandTable().GetArgWords(command);
    // With translate set, MTRX2 may have a word count other than the table's, so it keeps however
    // many words arrived.
    const bool looseWords = translate && command == kCmdMtrx2;
    if (tableWords >= 0 && !looseWords && w != static_cast<std::size_t>(tableWords)) {
        return false;
    }
    const bool block = IsBlockCommand(command);
    // Every PUTGET of today's form carries its three head words; an older one its address.
    if (command == cmd::kPutGet && w < (translate ? 1 : kPutGetHeadWords)) {
        return false;
    }
    if (checkChecksum && PacketChecksum(bytes, frameLength) != byte_order::LoadBe16(bytes + 10)) {
        return false;
    }

    m_port = byte_order::LoadBe16(bytes + 1);
    m_flags = bytes[3];
    m_deviceType = bytes[4];
    m_deviceId = bytes[5];
    m_checksum = byte_order::LoadBe16(bytes + 10);
    // Must precede the assignment below, because it resizes the words to the table's count.
    SetCommand(command);
    m_raw.clear();
    if (block || looseWords) {
        m_args.assign(w, 0);
    }
    if (block && w > 1) {
        // By default the raw bytes follow the address word. LVLQUERY has none, so its raw bytes
        // are the whole body; ERROR starts right after the header and leaves out the last word;
        // today's PUTGET skips its three head words. A PUTGET with w = 5 gives 20 - 12 = 8 raw
        // bytes, including any padding.
        std::size_t offset = 16;
        std::size_t rawLength = 4 * w - 4;
        if (command == kCmdLvlQuery) {
            offset = kPacketHeaderSize;
            rawLength = 4 * w;
        } else if (command == kCmdError) {
            offset = kPacketHeaderSize;
        } else if (command == cmd::kPutGet && !translate) {
            offset = kPutGetHeadSize;
            rawLength = 4 * w - 12;
        }
        m_raw.assign(bytes + offset, bytes + offset + rawLength);
    }
    // For block commands the words cover the whole body too, so the raw bytes are also present in
    // m_args. This call also fills the address fields.
    SetArgWords(bytes + kPacketHeaderSize, 4 * w);
    m_valid = true;
    return true;
}

// Copies field by field, and the copy constructor relies on it: a new member that is not added
// here keeps its default in copies. The copy has the same owner and will notify it too.
void CQVXBinPacket::CopyFrom(const CQVXBinPacket& other) {
    if (&other == this) {
        return;
    }
    m_channel = other.m_channel;
    m_group = other.m_group;
    m_command = other.m_command;
    m_direction = other.m_direction;
    m_port = other.m_port;
    m_flags = other.m_flags;
    m_deviceType = other.m_deviceType;
    m_deviceId = other.m_deviceId;
    m_checksum = other.m_checksum;
    m_value = other.m_value;
    m_savedToggleArg = other.m_savedToggleArg;
    m_args = other.m_args;
    m_channelAddressed = other.m_channelAddressed;
    m_valid = other.m_valid;
    m_valueSet = other.m_valueSet;
    m_waitForReply = other.m_waitForReply;
    m_userData = other.m_userData;
    m_raw = other.m_raw;
    m_owner = other.m_owner;
    m_replyTimeoutMs = other.m_replyTimeoutMs;
    m_blockTimeoutMs = other.m_blockTimeoutMs;
}

std::string CQVXBinPacket::GetCommandName() const {
    std::string_view name;
    if (!m_valid || FAILED(CommandTable().GetName(m_command, name))) {
        return "[UNKNOWN]";
    }
    return std::string(name);
}

// A stored packet counts as coming from the unit even without the flag.
bool CQVXBinPacket::IsFromUnit() const {
    return m_direction == PacketDirection::Stored || (m_flags & kFlagFromUnit) != 0;
}

// One wildcard in any of the four places is enough.
bool CQVXBinPacket::IsBroadcast() const {
    return m_channel == kAnyChannel || m_group == kAnyGroup || m_deviceType == kDeviceAll ||
           m_deviceId == kDeviceAll;
}

bool CQVXBinPacket::MatchesAddress(std::int32_t channel, std::int32_t group) const {
    if (!m_channelAddressed) {
        return true;
    }
    return MatchShortOrAny(m_channel, channel) && GroupsMatch(m_group, group);
}

// Applies to received packets alone. MACRO and PRESET count as reports whatever their flags; other
// commands need the from-unit flag or one of the two report ports.
bool CQVXBinPacket::IsReport() const {
    if (m_direction != PacketDirection::Received) {
        return false;
    }
    return m_command == kCmdMacro || m_command == kCmdPreset || (m_flags & kFlagFromUnit) != 0 ||
           m_port == kReportPortA || m_port == kReportPortB;
}

bool CQVXBinPacket::IsLevelReport() const {
    return m_command == kCmdLvl || m_command == kCmdGate;
}

// False covers both a missing owner and an owner that answered false.
bool CQVXBinPacket::NotifyOwnerQuality(std::int32_t quality) const {
    return m_owner != nullptr && m_owner->NotifyQuality(quality);
}

// Maps group 8 to 6, and in the low byte of the value 8 to 6 and 21 to 20: 0x01080015 becomes
// 0x01060014. It edits the word and then unpacks it, so that the address fields follow.
void CQVXBinPacket::NormalizeAddressKinds() {
    if (m_args.empty()) {
        return;
    }
    std::uint32_t word = m_args[0];
    if (((word >> 16) & 0xFF) == 8) {
        word = (word & 0xFF00FFFFu) | (6u << 16);
    }
    const std::uint32_t low = word & 0xFF;
    if (low == 8) {
        word = (word & 0xFFFFFF00u) | 6u;
    } else if (low == 21) {
        word = (word & 0xFFFFFF00u) | 20u;
    }
    m_args[0] = word;
    UnpackAddress();
}

void CQVXBinPacket::SetQuery(bool query) {
    m_flags = query ? (m_flags | kFlagQuery) : (m_flags & ~kFlagQuery);
}

void CQVXBinPacket::SetAbsolute(bool absolute) {
    m_flags = absolute ? (m_flags | kFlagAbsolute) : (m_flags & ~kFlagAbsolute);
}

// Tells whether this newer packet makes an older one redundant. Device, command and the query or
// set form must agree before the address and the per-command rules are looked at.
bool CQVXBinPacket::SameTarget(const CQVXBinPacket& older) const {
    if (!m_valid || !older.m_valid || m_deviceType != older.m_deviceType ||
        m_deviceId != older.m_deviceId || m_command != older.m_command) {
        return false;
    }
    if (IsQuery() != older.IsQuery()) {
        return false;
    }
    // Relative sets add up, so folding two steps into one would lose a step.
    if (!IsQuery() && (IsRelative() || older.IsRelative())) {
        return false;
    }
    if (m_channelAddressed) {
        if (m_channel != older.m_channel) {
            return false;
        }
        // A set to an alias or a wildcard group reaches other objects than a set to one group:
        // folding them would lose one of the two.
        const bool groupsMatch =
            IsQuery() ? GroupsMatch(older.m_group, m_group) : older.m_group == m_group;
        if (!groupsMatch) {
            return false;
        }
    }
    return SameTargetByCommand(older);
}

// Decides what still separates two packets whose device, command and, if addressed, channel and
// group already agree. A command whose words select a further object needs its own case, or sets
// to different objects would be folded.
bool CQVXBinPacket::SameTargetByCommand(const CQVXBinPacket& older) const {
    if (m_channelAddressed) {
        switch (m_command) {
            case kCmdDfltm:
            case kCmdLvl:
            case kCmdLvlReport:
                return m_value == older.m_value;
            case kCmdFilter:
            case kCmdFiltSel:
                // Only the high byte selects the target, so two packets that differ in the low
                // byte still match.
                return GetValueHigh() == older.GetValueHigh();
            case cmd::kPutGet:
                // The chunk count and chunk number must agree, otherwise one piece of a block
                // would replace another.
                return !(older.m_group == kSiteValuesGroup &&
                         older.m_channel == kSiteValuesChannel) &&
                       GetArg(1) == older.GetArg(1) && GetArg(2) == older.GetArg(2);
            case kCmdDial:
                return false;
            default:
                return true;
        }
    }
    switch (m_command) {
        case kCmdMtrx:
        case kCmdMtrxLvl:
        case kCmdPrgString:
        case kCmdPgpio:
            return GetArg(0) == older.GetArg(0);
        case kCmdTimeLocale:
            return true;
        case kCmdSftyMute:
            return false;
        // The meters of a unit with more than 255 are asked for in several requests at once.
        case kCmdLvlQuery:
            return m_raw == older.m_raw;
        default:
            return m_channel == older.m_channel;
    }
}

// Overwrites contents and flags but leaves the target's device, port, owner and timeouts, so it
// still reports to whoever queued it.
void CQVXBinPacket::CarryDataInto(CQVXBinPacket& target) const {
    target.m_args = m_args;
    target.m_raw = m_raw;
    target.m_channel = m_channel;
    target.m_group = m_group;
    target.m_value = m_value;
    target.m_flags = m_flags;
}

// True means that the queued target now stands for this packet as well, with the newer data in the
// older place. A query copies nothing, since the waiting one already asks the same. A target with
// m_valueSet is left alone.
bool CQVXBinPacket::MergeInto(CQVXBinPacket* target) const {
    if (target == nullptr || target == this || target->m_valueSet || !SameTarget(*target)) {
        return false;
    }
    // A filter selection changes what the packets queued behind it address, so it keeps its
    // place in the order.
    if (m_command == kCmdFiltSel) {
        return false;
    }
    if (!IsQuery()) {
        CarryDataInto(*target);
    }
    return true;
}

// Unlike MergeInto, it makes no exception for filter selections or for m_valueSet, and it changes
// neither packet.
bool CQVXBinPacket::Replaces(const CQVXBinPacket& older) const {
    return &older != this && SameTarget(older);
}

// Not symmetric: kDeviceThis in the other packet matches any device here, but in this packet it
// has to be met by an equal value or by a wildcard in the other.
bool CQVXBinPacket::MatchesReply(const CQVXBinPacket& other) const {
    const bool typesMatch = m_deviceType == other.m_deviceType ||
                            other.m_deviceType == kDeviceThis || other.m_deviceType == kDeviceAll ||
                            m_deviceType == kDeviceAll;
    if (!typesMatch) {
        return false;
    }
    const bool idsMatch = other.m_deviceId == kDeviceThis || other.m_deviceId == kDeviceAll ||
                          m_deviceId == other.m_deviceId || m_deviceId == kDeviceAll;
    if (!idsMatch || m_command != other.m_command) {
        return false;
    }
    if (m_channelAddressed) {
        // For PRESET, channel 0 on either side matches any channel.
        const bool channelsMatch =
            m_channel == other.m_channel ||
            (m_command == kCmdPreset && (m_channel == 0 || other.m_channel == 0));
        if (!channelsMatch || !GroupsMatch(other.m_group, m_group)) {
            return false;
        }
    }
    // PGPIO tells its requests apart by the first word, so two outstanding ones must not take each
    // other's answer.
    if (m_command == kCmdPgpio) {
        return GetArg(0) == other.GetArg(0);
    }
    return true;
}

std::unique_ptr<CQVXBinPacket> CreateQueryPacket(std::uint16_t command) {
    auto packet = std::make_unique<CQVXBinPacket>();
    if (!packet->SetCommand(command)) {
        return nullptr;
    }
    packet->SetQuery(true);
    return packet;
}

std::unique_ptr<CQVXBinPacket> CreateSetPacket(std::uint16_t command, std::int32_t value) {
    auto packet = std::make_unique<CQVXBinPacket>();
    if (!packet->InitSet(command, value)) {
        return nullptr;
    }
    return packet;
}

// Puts the number into the value field of the address, cut to 16 bits, instead of into an argument
// word. Passing 0 to CreateSetPacket leaves word 1 empty. For a command without channel addressing
// the words stay unchanged.
std::unique_ptr<CQVXBinPacket> CreateValueSetPacket(std::uint16_t command, std::int32_t value) {
    std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(command, 0);
    if (packet) {
        packet->SetValue(static_cast<std::int16_t>(value));
    }
    return packet;
}

std::unique_ptr<CQVXBinPacket> CreateBlockQueryPacket(std::uint8_t channel,
                                                      std::uint8_t group,
                                                      std::uint32_t chunk,
                                                      std::uint32_t count) {
    auto packet = std::make_unique<CQVXBinPacket>();
    packet->SetCommand(cmd::kPutGet);
    packet->SetAddress(channel, group, 0);
    packet->SetArg(1, count);
    // Chunks are numbered from 1, and 0 is taken as the first.
    packet->SetArg(2, chunk == 0 ? 1 : chunk);
    packet->SetQuery(true);
    return packet;
}

// Copies all of data into one packet, which may be larger than Serialize accepts; CreateBlockChunk
// cuts it into pieces. Null data is allowed only with length 0.
std::unique_ptr<CQVXBinPacket> CreateBlockSetPacket(std::uint8_t channel,
                                                    std::uint8_t group,
                                                    std::uint32_t chunk,
                                                    const std::uint8_t* data,
                                                    std::size_t length,
                                                    std::size_t chunkSize) {
    if (chunkSize == 0 || (data == nullptr && length != 0)) {
        return nullptr;
    }
    auto packet = std::make_unique<CQVXBinPacket>();
    packet->SetCommand(cmd::kPutGet);
    packet->SetAddress(channel, group, 0);
    // Rounds up: 1000 bytes in chunks of 400 give 1399 / 400 = 3.
    packet->SetArg(1, static_cast<std::uint32_t>((length + chunkSize - 1) / chunkSize));
    packet->SetArg(2, chunk == 0 ? 1 : chunk);
    packet->SetQuery(false);
    packet->SetData(data, length);
    return packet;
}

// An empty block has 0 chunks, and so CreateBlockChunk returns null for every k.
std::uint32_t GetChunkCount(std::size_t length) {
    return static_cast<std::uint32_t>((length + kPutGetChunkSize - 1) / kPutGetChunkSize);
}

std::unique_ptr<CQVXBinPacket> CreateBlockChunk(const CQVXBinPacket& block, std::uint32_t k) {
    const std::vector<std::uint8_t>& data = block.GetRawData();
    const std::uint32_t count = GetChunkCount(data.size());
    if (k == 0 || k > count) {
        return nullptr;
    }
    const std::size_t offset = (k - 1) * kPutGetChunkSize;
    // The last chunk takes what is left and may be shorter.
    const std::size_t length = std::min(kPutGetChunkSize, data.size() - offset);
    auto chunk = CreateBlockSetPacket(
        block.GetChannel(), block.GetGroup(), k, data.data() + offset, length, kPutGetChunkSize);
    // CreateBlockSetPacket saw just this piece and counted 1, so the count of the whole block has
    // to be put back.
    chunk->SetArg(1, count);
    chunk->SetDeviceType(block.GetDeviceType());
    chunk->SetDeviceId(block.GetDeviceId());
    chunk->SetFlags(block.GetFlags());
    return chunk;
}

// A packet that cannot be serialized leaves the stream untouched.
bool WritePacketToStream(vt::CVSimpleStream& stream, CQVXBinPacket& packet) {
    const std::vector<std::uint8_t> wire = packet.Serialize();
    return !wire.empty() && stream.Write(wire.data(), static_cast<std::uint32_t>(wire.size()));
}

bool ReadPacketFromStream(vt::CVSimpleStream& stream, CQVXBinPacket& packet) {
    const std::uint32_t remaining = stream.GetRemaining();
    if (remaining < kPacketHeaderSize) {
        return false;
    }
    const std::uint8_t* frame = stream.GetData() + stream.GetPosition();
    // Nonzero user data in the packet passed in selects the older layout and command numbers. If
    // parsing fails the stream position does not move, so the caller can still read the same bytes
    // another way.
    if (!packet.Parse(frame, remaining, true, packet.GetUserData() != 0)) {
        return false;
    }
    // The frame's own length: an older document's block packet is laid out differently from the
    // form this packet would write now.
    const std::uint32_t length = static_cast<std::uint32_t>(
        kPacketHeaderSize + 4 * std::size_t{byte_order::LoadBe16(frame + 8)});
    return stream.SetPosition(stream.GetPosition() + length);
}
