/*
 * Applies received packets to a unit's settings record and sends the queries whose replies fill
 * it. A packet is matched by device type and id, then goes either to the unit or to its children;
 * the unit's part comes back as an Applied, from which ReceivePacket sets the dirty mark and fires
 * the change event. Reports that set one field of the record are table rows holding an offset and
 * a width, and other commands are cases of a switch. Block replies carry the full record, checked
 * before it replaces the settings, or a log. Slow or outgoing work, such as writing the log, is
 * deferred.
 */
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/file/atomic_write.h"
#include "platform/file/write_target.h"
#include "platform/text/code_page.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/objects/unit_obj.h"
#include "service/store/byte_order.h"

using unit_settings::sUnitSettings;

namespace {

// The unit as the soft dictionary sees it: its packets carry the unit as their owner.
class SoftDictUnit final : public CQVXSoftDict::Unit {
  public:
    explicit SoftDictUnit(CCOMQVXUnitObj& unit) : m_unit(unit) {}

    // The packet must not be null, because the owner is set through it before the unit sees it.
    bool SendPacket(std::unique_ptr<CQVXBinPacket>& packet, int priority) override {
        packet->SetOwner(m_unit.PacketOwner());
        return m_unit.SendPacket(packet, priority);
    }

  private:
    // A reference, so the adapter must not outlive the unit. It is created on the stack for one
    // call into the soft dictionary, which must not keep it afterwards.
    CCOMQVXUnitObj& m_unit;
};

}  // namespace

// The reports the unit applies to its record alone; the others are handled one by one.
struct CCOMQVXUnitObj::ReportRow {
    // How a report updates the record: a number of its width, an IPv4 address kept in network
    // byte order, or a text of at most `width` characters.
    enum class Kind : std::uint8_t { Value, Address, Text };

    std::uint16_t command;
    Kind kind;
    // Counted from the start of sUnitSettings, also for fields of the nested network settings.
    std::size_t offset;
    // A text field needs width + 1 bytes in the record, because ApplyRow clears that many to keep
    // a terminating zero. A value may be at most 4 bytes wide.
    std::size_t width;  // bytes of a value, characters of a text
    ePropertyOrd ordinal;
};

namespace {

using Row = CCOMQVXUnitObj::ReportRow;
using ReportKind = Row::Kind;

#define UNIT_FIELD(field) offsetof(sUnitSettings, field)
// Adds the place of the nested structure to the place of the field in it, so that these rows too
// can be used directly on the whole record.
#define UNIT_NET(field) \
    (offsetof(sUnitSettings, network) + offsetof(unit_settings::sNetworkSettings, field))

// The widths must match the fields: they are used as raw copy lengths, so one that is too large
// would overwrite the next field. ApplyReport looks here before its switch, so a row added for a
// command hides the case for it.
const Row kReportRows[] = {
    {cmd::kBaud, ReportKind::Value, UNIT_FIELD(baudRate), 4, PRP_BAUDRATE},
    {cmd::kDid, ReportKind::Value, UNIT_FIELD(deviceId), 1, PRP_DEVICEID},
    {cmd::kFlow, ReportKind::Value, UNIT_FIELD(flowControl), 1, PRP_FLOWCONTROL},
    {cmd::kSerEcho, ReportKind::Value, UNIT_FIELD(serEcho), 1, PRP_SERECHO},
    {cmd::kAudioMaster, ReportKind::Value, UNIT_FIELD(audioMaster), 1, PRP_AUDIOMASTER},
    {cmd::kLogMask, ReportKind::Value, UNIT_FIELD(logMask), 2, PRP_LOGMASK},
    {cmd::kTout, ReportKind::Value, UNIT_FIELD(frontPanelTimeout), 2, PRP_FRONTPANELTIMEOUT},
    {cmd::kUid, ReportKind::Value, UNIT_FIELD(unitId), 4, PRP_UNITID},
    {cmd::kEnetAddr, ReportKind::Address, UNIT_NET(ipAddress), 4, PRP_IPADDR},
    {cmd::kEnetSubn, ReportKind::Address, UNIT_NET(subnet), 4, PRP_IPSUBNET},
    {cmd::kEnetGate, ReportKind::Address, UNIT_NET(gateway), 4, PRP_IPGATEWAY},
    {cmd::kEnetDnsA, ReportKind::Address, UNIT_NET(dnsServer1), 4, PRP_IPDNSADDR1},
    {cmd::kEnetDnsA2, ReportKind::Address, UNIT_NET(dnsServer2), 4, PRP_IPDNSADDR2},
    {cmd::kEnetDhcp, ReportKind::Value, UNIT_NET(dhcp), 1, PRP_IPDHCP},
    {cmd::kEnetDns, ReportKind::Value, UNIT_NET(dns), 1, PRP_IPDNS},
    {cmd::kLocRoom, ReportKind::Text, UNIT_FIELD(room), 63, PRP_ROOM},
    {cmd::kCountry, ReportKind::Value, UNIT_FIELD(countryCode), 1, PRP_COUNTRYCODE},
    {cmd::kSigTout, ReportKind::Value, UNIT_FIELD(signalGeneratorTimeout), 1, PRP_SIGGENTOUT},
    {cmd::kCtrlMaster, ReportKind::Value, UNIT_FIELD(ctrlMaster), 1, PRP_CTRLMASTER},
    {cmd::kEnetDomain, ReportKind::Text, UNIT_NET(domainName), 63, PRP_IPDOMAINNAME},
    {cmd::kAmxDuet, ReportKind::Value, UNIT_FIELD(amxDuet), 1, PRP_AMXDUET},
    {cmd::kFpPin, ReportKind::Text, UNIT_FIELD(frontPanelPasscode), 4, PRP_FRONTPANELPASSCODE},
    {cmd::kFpLock, ReportKind::Value, UNIT_FIELD(lockFrontPanel), 1, PRP_LOCKFRONTPANEL},
};

#undef UNIT_FIELD
#undef UNIT_NET

// A linear search that returns the first match. Null means that the command has no row, and
// ApplyReport then goes on to its switch.
const Row* FindRow(std::uint16_t command) {
    const auto it = std::find_if(std::begin(kReportRows),
                                 std::end(kReportRows),
                                 [command](const Row& row) { return row.command == command; });
    return it == std::end(kReportRows) ? nullptr : &*it;
}

// One wildcard in any part of the address is enough. ReceivePacket then reports the packet as not
// claimed, even though the unit has applied it.
bool AddressedToAll(const CQVXBinPacket& packet) {
    return packet.GetDeviceType() == kDeviceAll || packet.GetDeviceId() == kDeviceAll ||
           packet.GetGroup() == kAnyGroup || packet.GetChannel() == kAnyChannel;
}

// The packet's value: word 0, or the value packed into it for a channel-addressed command.
std::uint32_t ReportValue(const CQVXBinPacket& packet) {
    // The cast to 16 bits drops any sign extension: a packed value of -1 reads as 65535, not as
    // 0xFFFFFFFF.
    return packet.IsChannelAddressed() ? static_cast<std::uint16_t>(packet.GetValue())
                                       : packet.GetArg(0);
}

// The value a report gives a field of `width` bytes holding `old`: the packet's value cut to the
// width, or for a toggle (2) on an on/off/toggle argument the other state.
std::uint32_t ReportedValue(const CQVXBinPacket& packet, std::size_t width, std::uint32_t old) {
    constexpr std::uint32_t kToggle = 2;
    // Width 1 gives 0xFF and width 2 gives 0xFFFF. Width 4 is handled apart because shifting a
    // 32-bit number by 32 is undefined.
    const std::uint32_t mask = width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
    const std::uint32_t value = ReportValue(packet) & mask;
    // A plain number field may hold 2 as a real value, so the argument's kind is asked as well.
    if (value == kToggle && packet.IsToggleArg(0)) {
        // Any old value other than 1 counts as off and becomes 1.
        return old == 1 ? 0 : 1;
    }
    return value;
}

}  // namespace

// Reads a field by its bytes, so it needs neither alignment nor the field's type. The bytes land
// at the start of a zeroed word, which makes them its low-order part on a little-endian machine.
// The width must not exceed 4.
std::uint32_t CCOMQVXUnitObj::GetSettingsValue(std::size_t offset, std::size_t width) const {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&m_settings) + offset;
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, width);
    return value;
}

// The counterpart of GetSettingsValue: it stores the first `width` bytes of the value and leaves
// the neighbouring fields alone. On a little-endian machine, bits above the width are dropped.
void CCOMQVXUnitObj::SetSettingsValue(std::size_t offset, std::size_t width, std::uint32_t value) {
    std::memcpy(reinterpret_cast<std::uint8_t*>(&m_settings) + offset, &value, width);
}

bool CCOMQVXUnitObj::IsForUnit(const CQVXBinPacket& packet) const {
    // PRESET and DFLTM name a unit setting in their address (the preset, the metered channel):
    // no child takes them.
    const std::uint16_t command = packet.GetCommand();
    // Channels 0 and 1 of the unit's group both mean the unit. Packets that are not
    // channel-addressed are tried on the unit first and reach the children only if ApplyReport
    // does not handle them.
    return (packet.GetGroup() == grp_U && packet.GetChannel() <= 1) ||
           !packet.IsChannelAddressed() || command == cmd::kPreset || command == cmd::kDfltm;
}

// Returns true when the packet is claimed and needs no other taker. False does not mean that
// nothing happened: a packet addressed to all is applied and still returns false.
bool CCOMQVXUnitObj::ReceivePacket(CQVXBinPacket& packet) {
    const std::uint8_t deviceType = NormalizeDeviceType(packet.GetDeviceType());
    const bool typeMatches = deviceType == kDeviceAll || deviceType == kDeviceThis ||
                             DeviceTypeToObjectType(deviceType) == GetTypeID();
    if (!typeMatches || !MatchByteOrAny(packet.GetDeviceId(), m_addressDeviceId)) {
        return false;
    }
    if (!IsForUnit(packet)) {
        return ReceivePacketForChild(packet);
    }
    // In preset mode a report is claimed without being applied, and the flag remembers that the
    // record may be behind. Reports that are not channel-addressed stop here too and do not reach
    // the children, while those for a child's channel have already gone on above.
    if (m_presetMode && packet.IsReport()) {
        m_reportMissed = true;
        return true;
    }
    const Applied applied = ApplyReport(packet);
    if (!applied.handled) {
        return ReceivePacketForChild(packet);
    }
    // Values that are not part of the settings record, such as the gate status, come back with
    // dirty off: they fire the event without marking the unit as changed.
    if (applied.changed) {
        if (applied.dirty) {
            SetDirty(true);
        }
        FireDataChanged(applied.ordinal, 0);
    }
    return !AddressedToAll(packet);
}

bool CCOMQVXUnitObj::ReceivePacketForChild(CQVXBinPacket& packet) {
    // A packet for one channel goes straight to the children of its group, in the order the
    // unit holds them; every other packet is offered to every child.
    const std::int32_t group = packet.GetGroup();
    const std::int32_t channel = packet.GetChannel();
    // A SIGGEN report's first word names the input the generator feeds, which reads as the
    // packet's group and channel: it is still the generator's.
    if (packet.GetCommand() == cmd::kSigGen) {
        for (CQVXUnitChild* child :
             m_children[static_cast<std::size_t>(UnitChildKind::SignalGenerator)]) {
            if (child != nullptr && child->BaseObject().ReceivePacket(packet)) {
                return true;
            }
        }
        return false;
    }
    // The first word of any other command names no child: an MTRX echo's reads as its
    // crosspoint's source, which may be a bus channel, yet the matrix must take it.
    if (!packet.IsChannelAddressed()) {
        return ReceivePacketChildren(packet);
    }
    std::vector<UnitChildKind> kinds;
    if (group == grp_I) {
        // Mics and line inputs share one group and one channel numbering, so both kinds are tried,
        // mics first.
        kinds = {UnitChildKind::Mic, UnitChildKind::Input};
    } else if (group == grp_E) {
        kinds = {UnitChildKind::ExpansionAudio};
    } else if (const std::optional<UnitChildKind> kind = KindOfGroup(group)) {
        kinds = {*kind};
    } else {
        return ReceivePacketChildren(packet);
    }
    for (UnitChildKind kind : kinds) {
        const std::vector<CQVXUnitChild*>& children = m_children[static_cast<std::size_t>(kind)];
        const std::int32_t first = kind == UnitChildKind::Input ? m_counts.firstLine : 1;
        // Turns the channel into a position counted from 1 within the kind. With eight mics and
        // firstLine 9, channel 10 is number 10 among the mics, which is out of range, and then
        // number 10 - 9 + 1 = 2 among the inputs.
        std::int32_t number = channel - first + 1;
        // Channels above the expansion count start again at the first child: with a count of 8,
        // channel 11 becomes number 3.
        if (kind == UnitChildKind::ExpansionAudio && channel > m_counts.expansionAudio &&
            channel != kAnyChannel) {
            number -= m_counts.expansionAudio;
        }
        // The unit's single objects (control pins, timed events, ...) are addressed as channel 0.
        if (channel == 0 && children.size() == 1) {
            number = 1;
        }
        // The lower bound is checked before the cast, as a negative number would turn into a huge
        // unsigned one.
        if (channel != kAnyChannel && number >= 1 &&
            static_cast<std::size_t>(number) <= children.size()) {
            CQVXUnitChild* child = children[static_cast<std::size_t>(number) - 1];
            if (child != nullptr && child->BaseObject().ReceivePacket(packet)) {
                return true;
            }
            continue;
        }
        // A number outside this kind is no error, since the next kind may hold it.
        if (channel != kAnyChannel) {
            continue;
        }
        // A wildcard goes from child to child until one returns true, so it reaches all of them
        // only while they leave it unclaimed.
        for (CQVXUnitChild* child : children) {
            if (child != nullptr && child->BaseObject().ReceivePacket(packet)) {
                return true;
            }
        }
    }
    return false;
}

// Tries the table first, then the commands that need more than one field, state outside the record
// or a call elsewhere. A result that is not handled makes ReceivePacket offer the packet to the
// children.
CCOMQVXUnitObj::Applied CCOMQVXUnitObj::ApplyReport(CQVXBinPacket& packet) {
    if (const ReportRow* row = FindRow(packet.GetCommand())) {
        return ApplyRow(*row, packet);
    }
    // The starting result is handled but unchanged, so a case sets only what differs. The dirty
    // mark counts only once `changed` is set.
    Applied applied{true, false, true, PRP_ALL};
    const std::uint32_t value = ReportValue(packet);
    switch (packet.GetCommand()) {
        case cmd::kDfltm: {
            // The packet's own address is the data here: channel and group name the metered
            // channel, and the value is the meter position cut to a byte.
            const std::uint8_t next[] = {
                packet.GetChannel(), packet.GetGroup(), static_cast<std::uint8_t>(value)};
            applied.ordinal = PRP_TIMEOUTMETER;
            applied.changed = next[0] != m_settings.timeoutMeterChannel ||
                              next[1] != m_settings.timeoutMeterGroup ||
                              next[2] != m_settings.timeoutMeterPosition;
            m_settings.timeoutMeterChannel = next[0];
            m_settings.timeoutMeterGroup = next[1];
            m_settings.timeoutMeterPosition = next[2];
            return applied;
        }
        case cmd::kClock:
            return ApplyClock(packet);
        case cmd::kGate:
            applied.ordinal = PRP_GATESTATUS;
            applied.dirty = false;
            applied.changed = value != m_gateStatusMask;
            m_gateStatusMask = value;
            return applied;
        // Claimed without any effect, which keeps them from being offered to the children.
        case cmd::kGreport:
        case cmd::kUclock:
            return applied;
        case cmd::kDver:
            if (m_softDict) {
                SoftDictUnit unit(*this);
                m_softDict->OnUnitVersion(unit, packet);
            }
            return applied;
        case cmd::kMacro:
            // With communication the packet tells which macro the unit ran, so it is only
            // recorded. Without it there is no unit to run the macro, and it is carried out here.
            if (HasComm()) {
                applied.ordinal = PRP_LASTMACRO;
                applied.changed = static_cast<std::uint8_t>(value) != m_settings.lastMacro;
                m_settings.lastMacro = static_cast<std::uint8_t>(value);
            } else {
                RunMacroLocally(static_cast<std::int32_t>(packet.GetArg(0)));
            }
            return applied;
        case cmd::kPreset:
            if (HasComm()) {
                applied.ordinal = PRP_LASTPRESET;
                // The preset number travels in the channel part of the address, not in the value.
                applied.changed = packet.GetChannel() != m_settings.lastPreset;
                m_settings.lastPreset = packet.GetChannel();
            } else {
                RecallPresetLocally(packet.GetChannel(), packet.GetValue());
            }
            return applied;
        case cmd::kPrgString: {
            const std::uint32_t index = packet.GetArg(0);
            // The index comes from the packet and must be checked before it is used on the array.
            // One out of range is claimed and ignored.
            if (index >= unit_settings::kProgramStringCount) {
                return applied;
            }
            const std::string text = packet.GetArgString(1, unit_settings::kProgramStringLength);
            unit_settings::ProgramString& field = m_programStrings[index];
            // Cleared first, so that the end of a longer old text does not remain behind a shorter
            // new one.
            field.fill('\0');
            std::copy(text.begin(), text.end(), field.begin());
            // Kept counting from 1: word 0 of the packet holding 3 gives 4.
            m_programStringIndex = static_cast<std::int16_t>(index + 1);
            applied.ordinal = PRP_PROGRAMSTRING;
            applied.changed = true;
            return applied;
        }
        case cmd::kMmask:
            if (m_counts.macros > 0 && m_critical) {
                ApplyMacroMask(packet);
            }
            return applied;
        case cmd::kPutGet:
            return ApplyPutGet(packet);
        case cmd::kDupdate:
            return ApplyUploadProgress(packet);
        case cmd::kAdPresent:
            return ApplyPresence(packet, false);
        case cmd::kAdClip:
            return ApplyPresence(packet, true);
        case cmd::kSftyMute: {
            // The old value is passed as unsigned 16 bits, so that a negative one is not widened
            // with its sign before the toggle test.
            const auto next = static_cast<std::int16_t>(ReportedValue(
                packet, sizeof m_safetyMute, static_cast<std::uint16_t>(m_safetyMute)));
            applied.ordinal = PRP_SAFETYMUTE;
            applied.dirty = false;
            applied.changed = next != m_safetyMute;
            m_safetyMute = next;
            return applied;
        }
        case cmd::kSysResult:
            return ApplySysResult(packet);
        case cmd::kName: {
            // Copied before the field is overwritten, because TellSiteName needs the old name
            // after the new one is in place.
            const std::string oldName(unit_settings::FieldText(m_settings.name));
            const std::string name = packet.GetArgString(0, sizeof m_settings.name - 1);
            unit_settings::SetFieldText(m_settings.name, name);
            TellSiteName(oldName);
            applied.ordinal = PRP_NAME;
            applied.changed = true;
            return applied;
        }
        case cmd::kSysConfig:
            return ApplySysConfig(packet);
        default:
            return Applied{};
    }
}

CCOMQVXUnitObj::Applied CCOMQVXUnitObj::ApplyRow(const ReportRow& row, CQVXBinPacket& packet) {
    Applied applied{true, false, true, row.ordinal};
    switch (row.kind) {
        case ReportKind::Text: {
            char* field = reinterpret_cast<char*>(&m_settings) + row.offset;
            const std::string text = packet.GetArgString(0, row.width);
            // The search for the end stops at width + 1 bytes, so a field without a terminating
            // zero is not read past its end.
            applied.changed = std::string_view(field, strnlen(field, row.width + 1)) != text;
            // The whole field is cleared, not just terminated: ApplyRecord compares records byte
            // by byte, and leftovers behind the text would look like a change.
            std::memset(field, 0, row.width + 1);
            std::memcpy(field, text.data(), text.size());
            return applied;
        }
        case ReportKind::Address: {
            // The word's high byte is the first octet: 0xC0A8010A is stored as the bytes C0 A8 01
            // 0A, for 192.168.1.10. Building the compared word from those same bytes makes the
            // test independent of the machine's byte order.
            std::uint8_t octets[4];
            byte_order::StoreBe32(octets, packet.GetArg(0));
            std::uint32_t address = 0;
            std::memcpy(&address, octets, sizeof address);
            applied.changed = address != GetSettingsValue(row.offset, 4);
            SetSettingsValue(row.offset, 4, address);
            return applied;
        }
        case ReportKind::Value:
            break;
    }
    // The old value serves twice, as the state a toggle flips and as the measure of whether
    // anything changed.
    const std::uint32_t old = GetSettingsValue(row.offset, row.width);
    const std::uint32_t value = ReportedValue(packet, row.width, old);
    applied.changed = value != old;
    SetSettingsValue(row.offset, row.width, value);
    return applied;
}

// Accepts two-digit years, years counted from 1900 and full years. 99 gives 1999, 24 gives 1924
// and then 2024, 124 gives 2024, and 2024 stays as it is. Results before 1950 move up a century,
// so 49 means 2049 and 50 means 1950.
int CCOMQVXUnitObj::FullYear(int year) {
    if (year < 200) {
        year += 1900;
    }
    if (year < 1950) {
        year += 100;
    }
    return year;
}

// Months count from 1. A month out of range has 0 days, which makes the day check in ApplyClock
// fail for any day.
int CCOMQVXUnitObj::DaysInMonth(int month, int fullYear) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    const bool leap = (fullYear % 4 == 0 && fullYear % 100 != 0) || fullYear % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Word 0 holds day, month and a 16-bit year; word 1 holds hour, minute and second above an unused
// low byte. 0x0F0607E8 with 0x0D1E2D00 is 15 June 2024, 13:30:45.
CCOMQVXUnitObj::Applied CCOMQVXUnitObj::ApplyClock(const CQVXBinPacket& packet) {
    const std::uint32_t date = packet.GetArg(0);
    const std::uint32_t time = packet.GetArg(1);
    const int day = static_cast<int>(date >> 24);
    const int month = static_cast<int>((date >> 16) & 0xFF);
    const int year = FullYear(static_cast<int>(date & 0xFFFF));
    std::tm tm{};
    tm.tm_hour = static_cast<int>(time >> 24);
    tm.tm_min = static_cast<int>((time >> 16) & 0xFF);
    tm.tm_sec = static_cast<int>((time >> 8) & 0xFF);
    // Checked before mktime, which would not refuse a wrong date but carry it over: 31 April would
    // become 1 May. The parts are cut from unsigned words, so the time needs no lower bounds.
    if (day < 1 || day > DaysInMonth(month, year) || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 59) {
        Error(kErrRange, unit_text::kBadTime);
        return Applied{};
    }
    tm.tm_mday = day;
    tm.tm_mon = month - 1;
    tm.tm_year = year - 1900;
    CQVXUnitSite* site = Site();
    // mktime takes this flag as given, and a wrong one shifts the result by an hour. Without a
    // site, standard time is assumed.
    tm.tm_isdst = site != nullptr && site->IsDaylightSaving() ? 1 : 0;
    const std::time_t unitTime = std::mktime(&tm);
    // Only the distance to the local clock is kept, so the unit's time can be worked out later
    // without asking again. A unit five seconds ahead gives 5.
    m_clockOffset = static_cast<std::int64_t>(unitTime) - static_cast<std::int64_t>(m_now());
    return Applied{true, true, false, PRP_CLOCK};
}

// Splits two words into six masks: two of 16 bits from word 0, then from word 1 one of 16 bits,
// one of 8 and two single bits. A word 1 of 0x00030501 gives 3, 5, 1 and 0.
CCOMQVXUnitObj::Applied CCOMQVXUnitObj::ApplyPresence(const CQVXBinPacket& packet, bool clip) {
    const std::uint32_t w0 = packet.GetArg(0);
    const std::uint32_t w1 = packet.GetArg(1);
    const std::array<std::uint32_t, 6> next{
        w0 >> 16, w0 & 0xFFFF, w1 >> 16, (w1 >> 8) & 0xFF, w1 & 1, (w1 >> 1) & 1};
    std::array<std::uint32_t, 6>& masks = clip ? m_clipMasks : m_presenceMasks;
    const std::int32_t firstOrdinal = clip ? PRP_INPUTCLIP : PRP_INPUTPRESENCE;
    for (std::size_t i = 0; i < next.size(); ++i) {
        if (masks[i] != next[i]) {
            masks[i] = next[i];
            // The six ordinals must follow one another in the order of the array. The mask is
            // stored first, so a handler of the event finds the new value.
            FireDataChanged(static_cast<ePropertyOrd>(firstOrdinal + static_cast<int>(i)), 0);
        }
    }
    // Reported as unchanged because the events have already been fired above, one for each mask
    // that differed.
    return Applied{true, false, false, PRP_ALL};
}

CCOMQVXUnitObj::Applied CCOMQVXUnitObj::ApplyPutGet(CQVXBinPacket& packet) {
    if (packet.GetGroup() != grp_U || packet.GetChannel() > 1) {
        return Applied{true, false, true, PRP_ALL};
    }
    // Set by any block reply for the unit, even one that is empty or refused later. Block 0 is the
    // record and block 1 the log, the numbers QueryAll and QueryProperty ask for.
    m_unitComm = true;
    return packet.GetChannel() == 0 ? ApplyRecord(packet) : ApplyLog(packet);
}

CCOMQVXUnitObj::Applied CCOMQVXUnitObj::ApplyRecord(const CQVXBinPacket& packet) {
    const Applied nothing{true, false, true, PRP_ALL};
    const std::vector<std::uint8_t>& data = packet.GetRawData();
    if (data.empty()) {
        AskForRecordAgain();
        SetQuality(QUALITY_CURRENT_ERROR);
        return nothing;
    }
    // Comes before the checks, so a record refused below also counts as arrived.
    RecordArrived();
    const unit_model::UnitModel* model = unit_model::FindUnitModel(GetTypeID());
    const std::uint32_t deviceType = model ? model->deviceType : 0;
    sUnitSettings received = unit_settings::FromNetworkOrder(data, deviceType);
    // The flag is set once a mismatch has been reported, so the message is not repeated with later
    // records. The reported version is stored at once and stays even if the record is refused
    // below.
    if (!m_versionChecked) {
        VersionTriple configured;
        GetConfiguredVersion(GetTypeID(), configured);
        const VersionTriple reported{
            received.versionMajor, received.versionMinor, received.versionBuild};
        std::u16string text;
        const std::string_view name = model ? model->displayName : "Unit";
        if (FormatVersionMismatch(configured, reported, name, text)) {
            m_settings.versionMajor = reported.major;
            m_settings.versionMinor = reported.minor;
            m_settings.versionBuild = reported.build;
            m_versionChecked = true;
            GetIdentityText(text, packet.GetDeviceId(), 0, 0, 0);
        }
    }
    // A unit without a passcode of its own keeps the default one; only then is the record
    // checked, so that such a record is not refused for its empty passcode.
    if (unit_settings::FieldText(received.frontPanelPasscode).empty()) {
        unit_settings::SetFieldText(received.frontPanelPasscode,
                                    unit_settings::kDefaultFrontPanelPasscode);
    }
    // Nothing from the record other than the version may reach the settings before this check has
    // passed.
    if (!unit_settings::IsValidSettings(received, deviceType)) {
        GetIdentityText(unit_text::kInvalidValues, packet.GetDeviceId(), 0, 0, 0);
        SetQuality(QUALITY_CURRENT_ERROR);
        return nothing;
    }
    const eQuality quality = GetConnectedQuality();
    Applied applied = nothing;
    // Compares all bytes of the structure, including those behind the end of a text.
    if (std::memcmp(&received, &m_settings, sizeof received) != 0) {
        const std::string oldName(unit_settings::FieldText(m_settings.name));
        m_settings = received;
        TellSiteName(oldName);
        applied.changed = true;
    }
    // Needed for an unchanged record as well, because QueryAll left the quality at pending.
    SetQuality(quality);
    return applied;
}

CCOMQVXUnitObj::Applied CCOMQVXUnitObj::ApplyLog(const CQVXBinPacket& packet) {
    // Only the download a client asked for writes its file, once; a stray or repeated reply
    // never touches a file.
    if (!m_pendingLog) {
        return Applied{true, false, false, PRP_LOG};
    }
    const std::u16string fileName = std::move(*m_pendingLog);
    // Moving the name out leaves the optional engaged, so it must be reset for a repeated reply to
    // find no download waiting. The deferred step below owns copies of path, bytes and device id,
    // since it runs after this call.
    m_pendingLog.reset();
    // Written once this thread has left the tree lock: a disk may take its time, and frame
    // handling, the meter poller and the tick need the lock meanwhile.
    DeferFire([path = std::filesystem::path(com::Utf16ToUtf8Lossy(fileName)),
               bytes = packet.GetRawData(),
               deviceId = packet.GetDeviceId()](TQVXBaseObj& self) {
        std::filesystem::path refusedLink;
        const std::error_code error =
            platform::file::WriteAtomically(path, bytes, {}, &refusedLink);
        if (error) {
            // A link the rule refused is named, as nothing else tells why the log is missing.
            std::u16string text(unit_text::kLogNotSaved);
            if (error == platform::file::LinkRefusedError()) {
                text += u": " +
                        com::Utf8ToUtf16Lossy(platform::file::WriteErrorText(error, refusedLink));
            }
            // The lock is taken only to report the failure, after the slow write is over.
            Guard guard(self);
            self.GetIdentityText(text, deviceId, 1, grp_U, 0);
        }
    });
    // Neither the quality nor the change result waits for the file. They say that the reply has
    // come; a failed write is reported by the deferred step.
    SetQuality(GetConnectedQuality());
    return Applied{true, true, false, PRP_LOG};
}

// The high half of word 0 is the check and the low half its result: 0x00030001 gives 3 and 1. The
// text is converted now and captured by value, because clients are called later.
CCOMQVXUnitObj::Applied CCOMQVXUnitObj::ApplySysResult(const CQVXBinPacket& packet) {
    constexpr std::size_t kMaxText = 40;
    const std::uint32_t word = packet.GetArg(0);
    const LONG check = static_cast<LONG>(word >> 16);
    const LONG passFail = static_cast<LONG>(word & 0xFFFF);
    const std::u16string text = AnsiToWide(packet.GetArgString(1, kMaxText));
    DeferFire([check, passFail, text](TQVXBaseObj& base) {
        static_cast<CCOMQVXUnitObj&>(base).Fire<_IQVXUnitEvents>(
            [&](_IQVXUnitEvents* sink) { return sink->AsyncSysResult(check, passFail, text); });
    });
    return Applied{true, false, false, PRP_ALL};
}

// Announces a change at another address, starting from the unit's own and replacing three parts. A
// word of 0x05000203 gives item 5, device 2 and channel 3; bits 16 to 23 are not used. The result
// is unchanged, so no second event follows for the unit.
CCOMQVXUnitObj::Applied CCOMQVXUnitObj::ApplySysConfig(const CQVXBinPacket& packet) {
    const std::uint32_t word = packet.GetArg(1);
    ChangeAddress address = GetChangeAddress();
    address.item = static_cast<std::int16_t>(word >> 24);
    address.deviceId = static_cast<std::int16_t>((word >> 8) & 0xFF);
    address.channel = static_cast<std::int16_t>(word & 0xFF);
    FireDataChangedAt(address, PRP_ALL);
    return Applied{true, false, false, PRP_ALL};
}

// Sets the owner, as SoftDictUnit does for its packets. The result is null if no packet could be
// created.
std::unique_ptr<CQVXBinPacket> CCOMQVXUnitObj::NewQuery(std::uint16_t command) {
    std::unique_ptr<CQVXBinPacket> packet = CreateQueryPacket(command);
    if (packet) {
        packet->SetOwner(PacketOwner());
    }
    return packet;
}

std::unique_ptr<CQVXBinPacket> CCOMQVXUnitObj::NewSet(std::uint16_t command, std::int32_t value) {
    std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(command, value);
    if (packet) {
        packet->SetOwner(PacketOwner());
    }
    return packet;
}

// Takes the packet over: if SendPacket leaves it in place, it is destroyed on return. Null is
// allowed and counts as not sent.
bool CCOMQVXUnitObj::SendSingle(std::unique_ptr<CQVXBinPacket> packet, int priority) {
    return packet && SendPacket(packet, priority);
}

// False means that the send failed or that the property has no query of its own, in which case
// nothing is sent.
bool CCOMQVXUnitObj::QueryProperty(ePropertyOrd propertyOrd) {
    switch (propertyOrd) {
        case PRP_ALL:
            return QueryAll();
        case PRP_LOG: {
            // The reply is written to disk only if m_pendingLog names a file when it arrives; this
            // method does not set it.
            std::unique_ptr<CQVXBinPacket> packet = CreateBlockQueryPacket(1, grp_U, 1, 1);
            if (packet) {
                packet->SetOwner(PacketOwner());
            }
            const bool sent = SendSingle(std::move(packet), 2);
            SetQuality(QUALITY_PENDING_DOWN);
            return sent;
        }
        case PRP_UNITID:
            return SendSingle(NewQuery(cmd::kUid));
        default:
            return false;
    }
}

// Builds the whole list first and then sends it in order, the record leading. The first failed
// send ends the round with false and leaves the quality as it was, but packets sent before it are
// not taken back.
bool CCOMQVXUnitObj::QueryAll() {
    std::vector<std::unique_ptr<CQVXBinPacket>> queries;
    queries.push_back(CreateBlockQueryPacket(0, grp_U, 1, 1));
    queries.back()->SetOwner(PacketOwner());
    queries.push_back(NewQuery(cmd::kClock));
    if ((m_counts.presets > 0 || m_counts.macros > 0) && m_critical) {
        queries.push_back(NewQuery(cmd::kMmask));
    }
    for (std::uint32_t i = 0; i < unit_settings::kProgramStringCount; ++i) {
        queries.push_back(NewQuery(cmd::kPrgString));
        // Word 0 carries the string's index from 0, the same place where ApplyReport reads it in
        // the answer.
        queries.back()->SetArg(0, i);
    }
    queries.push_back(NewQuery(cmd::kSftyMute));
    for (std::unique_ptr<CQVXBinPacket>& query : queries) {
        if (!SendSingle(std::move(query))) {
            return false;
        }
    }
    // Asked last and without a result, so a version query that fails does not make QueryAll fail.
    QueryUnitVersion();
    SetQuality(QUALITY_PENDING_DOWN);
    return true;
}

// Does nothing without a soft dictionary. The answer comes back as a DVER report, which
// ApplyReport hands to the same dictionary.
void CCOMQVXUnitObj::QueryUnitVersion() {
    if (m_softDict) {
        SoftDictUnit unit(*this);
        m_softDict->QueryUnitVersion(unit);
    }
}
