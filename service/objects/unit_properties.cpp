/*
 * Serves a unit's settings as COM-style properties and turns changes into packets for the unit.
 * Getters answer from memory without querying the unit. A typical put checks its argument, stores
 * the new value and calls SendPut, which goes through SendProperty; SendProperty builds the packet
 * from the stored members, so storing has to come before sending. If m_droppedByPreset is set
 * during the send, the put restores the old value and fails with RefuseUnrecorded. Program strings
 * and system configuration entries are picked through m_programStringIndex and m_sysConfigIndex,
 * which must also be set before the send.
 */
#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/text/code_page.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/objects/unit_obj.h"

using unit_settings::FieldText;
using unit_settings::sUnitSettings;

namespace {

// Widens byte by byte without a code page, so it suits only 7-bit text such as the digits and
// separators formatted by the getters below. Text taken from a settings field goes through
// AnsiToWide instead.
std::u16string Ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The 32-bit word of a packet that carries an address kept in network byte order.
std::uint32_t NetworkAddressWord(std::uint32_t address) {
    return ntohl(address);
}

// Reads the numbers of a clock text one by one: each of 1 to `digits` decimal digits followed
// by its separator, or by the end of the text for '\0'. Once a number is missing or a separator
// does not follow, `ok` stays false and every later number reads as 0.
struct ClockReader {
    std::string_view text;
    // Ends up one past the end of the text after the last number, because Number also steps over
    // the separator it expects there. Number therefore compares it with the size before reading a
    // character.
    std::size_t pos = 0;
    bool ok = true;

    // With "5/12/2024", Number(2, '/') reads 5, stops at the slash, steps over it and returns 5.
    // With "123/" it reads 12, finds 3 where the slash should be, clears ok and returns 0. Since 0
    // can also be a real value, callers have to look at ok before they trust the numbers.
    int Number(std::size_t digits, char separator) {
        int value = 0;
        std::size_t read = 0;
        while (ok && read < digits && pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            value = value * 10 + (text[pos] - '0');
            ++pos;
            ++read;
        }
        const bool ends =
            separator == '\0' ? pos == text.size() : pos < text.size() && text[pos] == separator;
        // Requiring at least one digit refuses empty numbers, as between the slashes of "5//2024".
        // Including the old ok keeps a failure from being undone by a later number that would
        // parse.
        ok = ok && read > 0 && ends;
        ++pos;
        return ok ? value : 0;
    }
};

// The field must lie inside the very settings object that is passed, since the result is the byte
// distance from its start. PutAddress and GetAddress use it to turn a field pointer into the
// offset that GetSettingsValue and SetSettingsValue work with.
std::size_t Offset(const sUnitSettings& settings, const void* field) {
    return static_cast<std::size_t>(static_cast<const std::uint8_t*>(field) -
                                    reinterpret_cast<const std::uint8_t*>(&settings));
}

}  // namespace

// Sending

bool CCOMQVXUnitObj::SendProperty(ePropertyOrd propertyOrd) {
    const sUnitSettings& s = m_settings;
    auto value = [this](std::uint16_t command, std::uint32_t v) {
        return SendSingle(NewSet(command, static_cast<std::int32_t>(v)));
    };
    // Sends nothing and returns false when no packet was made or SetArgString refuses the text.
    // Here n is the length given to SetArgString and word is the argument position.
    auto text = [this](std::uint16_t command, std::string_view t, std::size_t n, std::size_t word) {
        std::unique_ptr<CQVXBinPacket> packet = NewSet(command, 0);
        if (!packet || !packet->SetArgString(word, t, n)) {
            return false;
        }
        return SendSingle(std::move(packet));
    };
    switch (propertyOrd) {
        case PRP_ALL:
            return SendFullDownload();
        case PRP_NAME:
            return text(cmd::kName, FieldText(s.name), 16, 0);
        case PRP_IPDHCP:
            return value(cmd::kEnetDhcp, s.network.dhcp);
        case PRP_IPADDR:
            return value(cmd::kEnetAddr, NetworkAddressWord(s.network.ipAddress));
        case PRP_IPSUBNET:
            return value(cmd::kEnetSubn, NetworkAddressWord(s.network.subnet));
        case PRP_IPGATEWAY:
            return value(cmd::kEnetGate, NetworkAddressWord(s.network.gateway));
        case PRP_IPDNS:
            return value(cmd::kEnetDns, s.network.dns);
        case PRP_IPDNSADDR1:
            return value(cmd::kEnetDnsA, NetworkAddressWord(s.network.dnsServer1));
        case PRP_IPDNSADDR2:
            return value(cmd::kEnetDnsA2, NetworkAddressWord(s.network.dnsServer2));
        case PRP_IPDOMAINNAME:
            return text(cmd::kEnetDomain, FieldText(s.network.domainName), 64, 0);
        case PRP_BAUDRATE:
            return value(cmd::kBaud, s.baudRate);
        case PRP_FLOWCONTROL:
            return value(cmd::kFlow, s.flowControl);
        case PRP_ROOM:
            return text(cmd::kLocRoom, FieldText(s.room), 64, 0);
        case PRP_AUDIOMASTER:
            return value(cmd::kAudioMaster, s.audioMaster);
        case PRP_TIMEOUTMETER: {
            std::unique_ptr<CQVXBinPacket> packet = NewSet(cmd::kDfltm, 0);
            if (!packet) {
                return false;
            }
            // Channel, group and position share one packet address, so changing just one of them
            // still sends all three from the record.
            packet->SetAddress(s.timeoutMeterChannel, s.timeoutMeterGroup, s.timeoutMeterPosition);
            return SendSingle(std::move(packet));
        }
        case PRP_FRONTPANELTIMEOUT:
            return value(cmd::kTout, s.frontPanelTimeout);
        case PRP_LOCKFRONTPANEL:
            return value(cmd::kFpLock, s.lockFrontPanel);
        case PRP_SIGGENTOUT:
            return value(cmd::kSigTout, s.signalGeneratorTimeout);
        case PRP_LASTPRESET: {
            std::unique_ptr<CQVXBinPacket> packet = NewSet(cmd::kPreset, 0);
            if (!packet) {
                return false;
            }
            // The preset number travels in the packet's address rather than as an argument.
            packet->SetAddress(s.lastPreset, grp_S, 2);
            return SendSingle(std::move(packet));
        }
        case PRP_LASTMACRO:
            return value(cmd::kMacro, s.lastMacro);
        case PRP_PROGRAMSTRING: {
            // The stored index counts from 1. An index of 0 gives -1, which becomes a huge
            // unsigned number, so the one comparison below refuses zero and negative indexes as
            // well as those that are too high. This matters because put_ProgramStringIndex stores
            // its argument without a range check.
            const std::size_t index = static_cast<std::size_t>(m_programStringIndex - 1);
            if (index >= unit_settings::kProgramStringCount) {
                return false;
            }
            std::unique_ptr<CQVXBinPacket> packet =
                NewSet(cmd::kPrgString, static_cast<std::int32_t>(index));
            if (!packet) {
                return false;
            }
            // Argument 0 carries the index counted from 0 and the text follows from argument 1, so
            // program string 3 goes out with index 2. SendFullDownload uses the same layout.
            packet->SetArg(0, static_cast<std::uint32_t>(index));
            packet->SetArgString(
                1, m_programStrings[index].data(), unit_settings::kProgramStringLength);
            return SendSingle(std::move(packet));
        }
        case PRP_LOGMASK:
            return value(cmd::kLogMask, s.logMask);
        case PRP_CTRLMASTER:
            return value(cmd::kCtrlMaster, s.ctrlMaster);
        case PRP_AMXDUET:
            return value(cmd::kAmxDuet, s.amxDuet);
        case PRP_SERECHO:
            return value(cmd::kSerEcho, s.serEcho);
        case PRP_COUNTRYCODE:
            return value(cmd::kCountry, s.countryCode);
        case PRP_SYSCONFIG:
            return SendSysConfig();
        case PRP_IPFILTER:
            // The filter addresses are sent by writing the whole settings record, not by a command
            // for the one entry that changed.
            return SendRecord(2);
        case PRP_FRONTPANELPASSCODE:
            return text(cmd::kFpPin, FieldText(s.frontPanelPasscode), 4, 0);
        case PRP_SAFETYMUTE:
            // Releasing the mute goes ahead of the queue's ordinary traffic.
            return SendSingle(NewSet(cmd::kSftyMute, m_safetyMute), m_safetyMute == 0 ? 1 : 2);
        case PRP_LOG: {
            // Writes a block of a single zero byte. The first argument of the block packet is 1
            // here, while SendRecord passes 0 for the settings record.
            const std::uint8_t clear = 0;
            std::unique_ptr<CQVXBinPacket> packet =
                CreateBlockSetPacket(1, grp_U, 1, &clear, 1, kPutGetChunkSize);
            if (packet) {
                packet->SetOwner(PacketOwner());
            }
            return SendSingle(std::move(packet));
        }
        case PRP_GATEREPORT: {
            std::unique_ptr<CQVXBinPacket> packet = NewSet(cmd::kGreport, 1);
            if (packet) {
                packet->SetTimeout(kBlockTimeoutMs);
            }
            return SendSingle(std::move(packet));
        }
        default:
            return false;
    }
}

// Sends the entire record whichever field changed, after converting it to network byte order. The
// conversion covers the record as it stands now, so pending changes have to be stored in
// m_settings beforehand.
bool CCOMQVXUnitObj::SendRecord(int priority) {
    const auto bytes = unit_settings::ToNetworkOrder(m_settings);
    std::unique_ptr<CQVXBinPacket> packet =
        CreateBlockSetPacket(0, grp_U, 1, bytes.data(), bytes.size(), kPutGetChunkSize);
    if (!packet) {
        return false;
    }
    packet->SetOwner(PacketOwner());
    return SendPacket(packet, priority);
}

// Sends the stored state first and asks questions afterwards: presets and macros if m_critical is
// set, then the program strings, then the settings record, and last the queries for the macro, the
// preset and the version. A failed step does not stop the ones after it.
bool CCOMQVXUnitObj::SendFullDownload() {
    if (m_critical) {
        m_presence.reset();
        ResendPresetsAndMacros();
    }
    for (std::uint32_t i = 0; i < unit_settings::kProgramStringCount; ++i) {
        std::unique_ptr<CQVXBinPacket> packet =
            NewSet(cmd::kPrgString, static_cast<std::int32_t>(i));
        if (packet) {
            packet->SetArg(0, i);
            packet->SetArgString(
                1, m_programStrings[i].data(), unit_settings::kProgramStringLength);
        }
        SendSingle(std::move(packet), 1);
    }
    // The quality moves to pending only when the record was accepted for sending; otherwise it
    // stays as it was.
    if (SendRecord(2)) {
        SetQuality(QUALITY_PENDING_UP);
    }
    // While the unit id is still 0, the block that SendRecord has just written is queried as well.
    // The query goes out after the write, so the order of these two steps matters.
    if (m_settings.unitId == 0) {
        std::unique_ptr<CQVXBinPacket> readBack = CreateBlockQueryPacket(0, grp_U, 1, 1);
        if (readBack) {
            readBack->SetOwner(PacketOwner());
        }
        SendSingle(std::move(readBack), 1);
    }
    SendSingle(NewQuery(cmd::kMacro), 1);
    std::unique_ptr<CQVXBinPacket> preset = NewQuery(cmd::kPreset);
    if (preset) {
        preset->SetAddress(0, grp_S, 0);
    }
    // The method's result reflects this query alone, not the writes before it.
    const bool sent = SendSingle(std::move(preset), 1);
    QueryUnitVersion();
    return sent;
}

// Sends the entry chosen by m_sysConfigIndex, which counts from 1 to 10, so callers set that
// member before they ask for PRP_SYSCONFIG.
bool CCOMQVXUnitObj::SendSysConfig() {
    // A negative index turns into a very large unsigned number and is caught by the upper limit
    // below.
    const std::size_t n = static_cast<std::size_t>(m_sysConfigIndex);
    if (n < 1 || n > 10) {
        return false;
    }
    const unit_settings::sSysConfigEntry& e = m_settings.sysConfig[n - 1];
    // An entry is complete when it is empty, or when both device type and channel are set. The
    // device id plays no part in this: {0, 0, 5, 0} counts as empty. PutSysConfigField applies the
    // same test, and the two have to stay alike because it decides there whether to send at all.
    const bool complete = (e.testState == 0 && e.deviceType == 0 && e.channel == 0) ||
                          (e.deviceType != 0 && e.channel != 0);
    std::unique_ptr<CQVXBinPacket> packet = NewSet(cmd::kSysConfig, 0);
    if (!packet) {
        return false;
    }
    // One bit names the entry: entry 1 gives 0x001, entry 4 gives 0x008 and entry 10 gives 0x200.
    packet->SetArg(0, 1u << (n - 1));
    // The first two entries carry their four bytes even when incomplete, which lets a change of
    // their test state go out alone. For entries 3 to 10 an incomplete state leaves argument 1
    // unset, and the packet is still sent.
    if (n <= 2 || complete) {
        packet->SetArgBytes(1, e.testState, e.deviceType, e.deviceId, e.channel);
    }
    packet->SetArg(2, 0x02000000);
    packet->SetTimeout(kBlockTimeoutMs);
    return SendSingle(std::move(packet));
}

// Put helpers

bool CCOMQVXUnitObj::SendPut(ePropertyOrd ordinal) {
    // The flag has to be cleared first, since an earlier drop would otherwise make this put fail.
    // Only the flag decides the answer: the result of SendProperty is not used, so a put keeps its
    // value even when SendProperty returns false, as long as nothing marked the send as dropped.
    m_droppedByPreset = false;
    SendProperty(ordinal);
    return !m_droppedByPreset;
}

// Shared answer for puts whose packet was dropped. It restores nothing itself, so callers put the
// old value back before they return it.
HRESULT CCOMQVXUnitObj::RefuseUnrecorded() {
    return Error(kErrRange, unit_text::kNotRecorded);
}

// Stores, sends and rolls back on refusal. T has to be as wide as the field at the offset, because
// sizeof(T) decides how many bytes are read and written. An unchanged value returns S_OK without a
// packet and without marking the object dirty.
template <typename T>
HRESULT CCOMQVXUnitObj::PutField(std::size_t offset, T value, ePropertyOrd ordinal) {
    Guard guard(*this);
    const std::uint32_t old = GetSettingsValue(offset, sizeof(T));
    const std::uint32_t next = static_cast<std::uint32_t>(value);
    if (old == next) {
        return S_OK;
    }
    // The store comes before the send because SendProperty reads the value from m_settings; in the
    // other order the unit would be sent the old value.
    SetSettingsValue(offset, sizeof(T), next);
    if (!SendPut(ordinal)) {
        SetSettingsValue(offset, sizeof(T), old);
        return RefuseUnrecorded();
    }
    SetDirty(true);
    return S_OK;
}

// Takes no Guard of its own, so the caller must hold one for the comparison, the store and a
// possible rollback to happen as one step. With send false the text would only be stored; the
// callers below pass true.
HRESULT CCOMQVXUnitObj::PutText(
    char* field, std::size_t capacity, const BSTR& value, ePropertyOrd ordinal, bool send) {
    // Equality is refused too, which leaves a byte for the terminator: a field of 16 bytes takes
    // at most 15 characters.
    if (value.size() >= capacity) {
        return Error(kErrRange, unit_text::kTooMany);
    }
    const std::string text = WideToAnsi(value);
    if (std::string_view(field, strnlen(field, capacity)) == text) {
        return S_OK;
    }
    // The whole field is kept, not only its text, so a refused put restores it byte for byte.
    std::vector<char> old(field, field + capacity);
    // Clearing first removes the tail of a longer old text. Without it, writing "AB" over "WXYZ"
    // would leave "ABYZ", and the copy below adds no terminator.
    std::memset(field, 0, capacity);
    std::memcpy(field, text.data(), text.size());
    if (send && !SendPut(ordinal)) {
        std::memcpy(field, old.data(), capacity);
        return RefuseUnrecorded();
    }
    SetDirty(true);
    return S_OK;
}

// The field must point into m_settings, since only its offset is used from then on. An unchanged
// address returns S_FALSE, where PutField returns S_OK, so callers can tell that nothing was sent.
HRESULT CCOMQVXUnitObj::PutAddress(std::uint32_t* field,
                                   bool allowZeroEnds,
                                   const BSTR& value,
                                   ePropertyOrd ordinal) {
    // Some callers, such as put_IPFilter, already hold a Guard when they get here, so the Guard
    // has to stay one that the same thread can take twice.
    Guard guard(*this);
    std::uint32_t address = 0;
    if (std::optional<RangeError> error =
            ParseIPAddressText(WideToAnsi(value), allowZeroEnds, address)) {
        return RangeFailure(*error);
    }
    const std::size_t offset = Offset(m_settings, field);
    const std::uint32_t old = GetSettingsValue(offset, 4);
    if (old == address) {
        return S_FALSE;
    }
    SetSettingsValue(offset, 4, address);
    if (!SendPut(ordinal)) {
        SetSettingsValue(offset, 4, old);
        return RefuseUnrecorded();
    }
    SetDirty(true);
    return S_OK;
}

// Uses the pointer only to work out an offset into m_settings, as PutAddress does, so it cannot
// serve an address kept outside that record.
HRESULT CCOMQVXUnitObj::GetAddress(const std::uint32_t* field, BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    *value = GetIPAddressText(GetSettingsValue(Offset(m_settings, field), 4));
    return S_OK;
}

// The length search stops at the capacity, so a field filled to its last byte without a terminator
// is still read within its bounds.
HRESULT CCOMQVXUnitObj::GetTextField(const char* field, std::size_t capacity, BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    *value = AnsiToWide(std::string_view(field, strnlen(field, capacity)));
    return S_OK;
}

// Indexes count from 1, so index 3 tests bit 2 and is true for a mask of 0x4. The range check
// comes before the shift, because shifting by a negative amount is undefined; for the same reason
// last must not exceed 32.
HRESULT CCOMQVXUnitObj::GetMaskBit(std::uint32_t mask,
                                   short index,
                                   short last,
                                   VARIANT_BOOL* value) {
    if (!value) {
        return E_POINTER;
    }
    if (std::optional<RangeError> error = CheckRangeShort(index, 1, last)) {
        return RangeFailure(*error);
    }
    *value = com::ToVariantBool(((mask >> (index - 1)) & 1) != 0);
    return S_OK;
}

// The check works on the full 32-bit value before it is narrowed to T. In the other order 256
// would become 0 in an 8-bit field and pass as valid.
template <typename T>
HRESULT CCOMQVXUnitObj::PutRangedField(std::size_t offset,
                                       std::int32_t value,
                                       std::int32_t lo,
                                       std::int32_t hi,
                                       ePropertyOrd ordinal) {
    if (std::optional<RangeError> error = CheckRange(value, lo, hi)) {
        return RangeFailure(*error);
    }
    return PutField<T>(offset, static_cast<T>(value), ordinal);
}

// Accepts 0, 1 and 2. It stands apart from PutRangedField so that a bad value is answered with its
// own error text.
HRESULT CCOMQVXUnitObj::PutOffToggleField(std::size_t offset,
                                          std::int32_t value,
                                          ePropertyOrd ordinal) {
    if (value < 0 || value > 2) {
        return Error(kErrRange, unit_text::kOffToggle);
    }
    return PutField<std::uint8_t>(offset, static_cast<std::uint8_t>(value), ordinal);
}

// Range checks of the 8-bit puts: what the record (and so the unit) can take.
#define UNIT_OFFSET(field) offsetof(sUnitSettings, field)

HRESULT CCOMQVXUnitObj::get_Name(BSTR* value) {
    return GetTextField(m_settings.name, sizeof m_settings.name, value);
}

HRESULT CCOMQVXUnitObj::put_Name(const BSTR& value) {
    Guard guard(*this);
    // PutText repeats this length check, but here it also comes ahead of the host name test, so a
    // name that is too long is reported as such and not as malformed.
    if (value.size() >= sizeof m_settings.name) {
        return Error(kErrRange, unit_text::kTooMany);
    }
    if (!unit_settings::IsValidHostName(WideToAnsi(value))) {
        return Error(kErrRange, unit_text::kBadName);
    }
    // Has to be a copy of its own, because PutText overwrites the field and TellSiteName still
    // needs the old text afterwards.
    const std::string oldName(FieldText(m_settings.name));
    const HRESULT hr = PutText(m_settings.name, sizeof m_settings.name, value, PRP_NAME, true);
    // PutText also returns S_OK for an unchanged name, so the old name passed on can equal the
    // current one. A refused put tells the site nothing.
    if (hr == S_OK) {
        TellSiteName(oldName);
    }
    return hr;
}

HRESULT CCOMQVXUnitObj::get_UnitID(BSTR* value) {
    return Get(value, [this] {
        // Eight hex digits and the terminator: an id of 0x1A2B reads as "00001A2B".
        char text[9];
        std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(m_settings.unitId));
        return Ascii(text);
    });
}

HRESULT CCOMQVXUnitObj::get_DeviceID(short* value) {
    return Get(value, [this] {
        // A value of -1 in m_addressDeviceId means that no id is set there, and the one from the
        // settings record is used instead.
        return static_cast<short>(m_addressDeviceId == -1 ? m_settings.deviceId
                                                          : m_addressDeviceId);
    });
}

HRESULT CCOMQVXUnitObj::put_DeviceID(short value) {
    Guard guard(*this);
    // The id can be changed only while the unit has no comm; otherwise the put leaves everything
    // as it is and says so with S_FALSE.
    if (HasComm()) {
        return S_FALSE;
    }
    if (std::optional<RangeError> error = CheckRangeShort(value, 0, 15)) {
        return RangeFailure(*error);
    }
    if (CQVXUnitSite* site = Site()) {
        // The change itself is left to the site, which receives the old and the new id; this
        // method stores nothing. Without a site the put succeeds and changes nothing.
        site->SwapUnitsByType(GetTypeID(), m_addressDeviceId, value);
    }
    return S_OK;
}

HRESULT CCOMQVXUnitObj::get_MacAddress(BSTR* value) {
    return Get(value, [this] {
        // Six pairs of hex digits, five dashes and the terminator make 18 characters.
        char text[18];
        const std::uint8_t* m = m_settings.macAddress;
        std::snprintf(
            text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
        return Ascii(text);
    });
}

HRESULT CCOMQVXUnitObj::get_DHCP(VARIANT_BOOL* value) {
    return Get(value, [this] { return com::ToVariantBool(m_settings.network.dhcp != 0); });
}

// Only VARIANT_TRUE, which is -1, switches this on; any other number, 1 included, is stored as 0.
// put_DNS reads its argument in the same way.
HRESULT CCOMQVXUnitObj::put_DHCP(VARIANT_BOOL value) {
    return PutField<std::uint8_t>(
        UNIT_OFFSET(network.dhcp), value == VARIANT_TRUE ? 1 : 0, PRP_IPDHCP);
}

HRESULT CCOMQVXUnitObj::get_IPAddr(BSTR* value) {
    return GetAddress(&m_settings.network.ipAddress, value);
}

HRESULT CCOMQVXUnitObj::put_IPAddr(const BSTR& value) {
    return PutAddress(&m_settings.network.ipAddress, false, value, PRP_IPADDR);
}

HRESULT CCOMQVXUnitObj::get_Subnet(BSTR* value) {
    return GetAddress(&m_settings.network.subnet, value);
}

// Does its own parsing instead of using PutAddress, because a subnet must also pass IsValidSubnet.
// The checks run from length to address syntax to mask, so the error names the first one that
// fails.
HRESULT CCOMQVXUnitObj::put_Subnet(const BSTR& value) {
    Guard guard(*this);
    constexpr std::size_t kMaxText = 15;
    if (value.size() > kMaxText) {
        return Error(kErrRange, unit_text::kTooMany);
    }
    in_addr parsed{};
    // inet_pton takes only the full four-part decimal form and returns the address in network byte
    // order, which is how the record keeps it. The value can therefore be compared and stored
    // below without conversion.
    if (::inet_pton(AF_INET, WideToAnsi(value).c_str(), &parsed) != 1) {
        return Error(kErrRange, u"Invalid IP Address.");
    }
    if (!unit_settings::IsValidSubnet(parsed.s_addr)) {
        return Error(kErrRange, u"Invalid Subnet.");
    }
    const std::size_t offset = UNIT_OFFSET(network.subnet);
    // Checked here because PutField answers S_OK for an unchanged value, while the other address
    // puts return S_FALSE.
    if (GetSettingsValue(offset, 4) == parsed.s_addr) {
        return S_FALSE;
    }
    return PutField<std::uint32_t>(offset, parsed.s_addr, PRP_IPSUBNET);
}

HRESULT CCOMQVXUnitObj::get_Gateway(BSTR* value) {
    return GetAddress(&m_settings.network.gateway, value);
}

HRESULT CCOMQVXUnitObj::put_Gateway(const BSTR& value) {
    return PutAddress(&m_settings.network.gateway, false, value, PRP_IPGATEWAY);
}

HRESULT CCOMQVXUnitObj::get_DNS(VARIANT_BOOL* value) {
    return Get(value, [this] { return com::ToVariantBool(m_settings.network.dns != 0); });
}

HRESULT CCOMQVXUnitObj::put_DNS(VARIANT_BOOL value) {
    return PutField<std::uint8_t>(
        UNIT_OFFSET(network.dns), value == VARIANT_TRUE ? 1 : 0, PRP_IPDNS);
}

HRESULT CCOMQVXUnitObj::get_DNSAddr1(BSTR* value) {
    return GetAddress(&m_settings.network.dnsServer1, value);
}

HRESULT CCOMQVXUnitObj::put_DNSAddr1(const BSTR& value) {
    return PutAddress(&m_settings.network.dnsServer1, false, value, PRP_IPDNSADDR1);
}

HRESULT CCOMQVXUnitObj::get_DNSAddr2(BSTR* value) {
    return GetAddress(&m_settings.network.dnsServer2, value);
}

HRESULT CCOMQVXUnitObj::put_DNSAddr2(const BSTR& value) {
    return PutAddress(&m_settings.network.dnsServer2, false, value, PRP_IPDNSADDR2);
}

HRESULT CCOMQVXUnitObj::get_DomainName(BSTR* value) {
    return GetTextField(m_settings.network.domainName, sizeof m_settings.network.domainName, value);
}

HRESULT CCOMQVXUnitObj::put_DomainName(const BSTR& value) {
    Guard guard(*this);
    return PutText(m_settings.network.domainName,
                   sizeof m_settings.network.domainName,
                   value,
                   PRP_IPDOMAINNAME,
                   true);
}

HRESULT CCOMQVXUnitObj::get_BaudRate(LONG* value) {
    return Get(value, [this] { return static_cast<LONG>(m_settings.baudRate); });
}

HRESULT CCOMQVXUnitObj::put_BaudRate(LONG value) {
    // A rate the record does not allow would make every record the unit reports invalid.
    const auto& rates = unit_settings::kBaudRates;
    // The allowed rates are a list and not a range, so a rate lying between two of them is refused
    // as well.
    if (std::find(rates.begin(), rates.end(), static_cast<std::uint32_t>(value)) == rates.end()) {
        return Error(kErrRange, unit_text::kBaudRate);
    }
    return PutField<std::uint32_t>(
        UNIT_OFFSET(baudRate), static_cast<std::uint32_t>(value), PRP_BAUDRATE);
}

HRESULT CCOMQVXUnitObj::get_FlowControl(LONG* value) {
    return Get(value, [this] { return static_cast<LONG>(m_settings.flowControl); });
}

HRESULT CCOMQVXUnitObj::put_FlowControl(LONG value) {
    return PutRangedField<std::uint8_t>(UNIT_OFFSET(flowControl), value, 0, 1, PRP_FLOWCONTROL);
}

HRESULT CCOMQVXUnitObj::get_Room(BSTR* value) {
    return GetTextField(m_settings.room, sizeof m_settings.room, value);
}

HRESULT CCOMQVXUnitObj::put_Room(const BSTR& value) {
    Guard guard(*this);
    return PutText(m_settings.room, sizeof m_settings.room, value, PRP_ROOM, true);
}

HRESULT CCOMQVXUnitObj::get_Version(BSTR* value) {
    return Get(value, [this] {
        // Without comm the answer is an empty text and S_OK, not an error. With comm, parts 3, 2
        // and 10 read as "3.2.10".
        if (!HasComm()) {
            return std::u16string();
        }
        return Ascii(std::to_string(m_settings.versionMajor) + "." +
                     std::to_string(m_settings.versionMinor) + "." +
                     std::to_string(m_settings.versionBuild));
    });
}

HRESULT CCOMQVXUnitObj::get_DictionaryVer(short* value) {
    return Get(value, [this] {
        // Here -1 stands for a version that is not known because there is no comm.
        return static_cast<short>(HasComm() ? m_settings.dictionaryVersion : -1);
    });
}

HRESULT CCOMQVXUnitObj::get_HostDSPDate(BSTR* value) {
    return GetTextField(m_settings.hostDspDate, sizeof m_settings.hostDspDate, value);
}

HRESULT CCOMQVXUnitObj::get_SatDSPDate(BSTR* value) {
    return GetTextField(m_settings.satelliteDspDate, sizeof m_settings.satelliteDspDate, value);
}

HRESULT CCOMQVXUnitObj::get_TelcoDSPDate(BSTR* value) {
    return GetTextField(m_settings.telcoDspDate, sizeof m_settings.telcoDspDate, value);
}

HRESULT CCOMQVXUnitObj::get_FPGAVer(BSTR* value) {
    return GetTextField(m_settings.fpgaVersion, sizeof m_settings.fpgaVersion, value);
}

HRESULT CCOMQVXUnitObj::get_AudioMaster(LONG* value) {
    return Get(value, [this] { return static_cast<LONG>(m_settings.audioMaster); });
}

HRESULT CCOMQVXUnitObj::put_AudioMaster(LONG value) {
    return PutRangedField<std::uint8_t>(UNIT_OFFSET(audioMaster), value, 1, 2, PRP_AUDIOMASTER);
}

HRESULT CCOMQVXUnitObj::get_TimeoutMeterChannel(short* value) {
    return Get(value, [this] { return static_cast<short>(m_settings.timeoutMeterChannel); });
}

// Sends group and position along with the channel. To change several of the three at once,
// TimeoutMeter needs only one packet.
HRESULT CCOMQVXUnitObj::put_TimeoutMeterChannel(short value) {
    return PutRangedField<std::uint8_t>(
        UNIT_OFFSET(timeoutMeterChannel), value, 0, 255, PRP_TIMEOUTMETER);
}

HRESULT CCOMQVXUnitObj::get_TimeoutMeterGroup(LONG* value) {
    return Get(value, [this] { return static_cast<LONG>(m_settings.timeoutMeterGroup); });
}

HRESULT CCOMQVXUnitObj::put_TimeoutMeterGroup(LONG value) {
    return PutRangedField<std::uint8_t>(
        UNIT_OFFSET(timeoutMeterGroup), value, 0, 255, PRP_TIMEOUTMETER);
}

HRESULT CCOMQVXUnitObj::get_TimeoutMeterPosition(short* value) {
    return Get(value, [this] { return static_cast<short>(m_settings.timeoutMeterPosition); });
}

HRESULT CCOMQVXUnitObj::put_TimeoutMeterPosition(short value) {
    if (value < 0 || value > 4) {
        return Error(kErrRange, unit_text::kPosition);
    }
    return PutField<std::uint8_t>(
        UNIT_OFFSET(timeoutMeterPosition), static_cast<std::uint8_t>(value), PRP_TIMEOUTMETER);
}

// Sets all three parts in one step. Everything is checked before anything is stored, so a bad
// channel cannot leave a new group behind, and a single packet carries the result.
HRESULT CCOMQVXUnitObj::TimeoutMeter(LONG group, short channel, short position) {
    Guard guard(*this);
    if (position < 0 || position > 4) {
        return Error(kErrRange, unit_text::kPosition);
    }
    if (std::optional<RangeError> error = CheckRange(group, 0, 255)) {
        return RangeFailure(*error);
    }
    if (std::optional<RangeError> error = CheckRangeShort(channel, 0, 255)) {
        return RangeFailure(*error);
    }
    if (group == m_settings.timeoutMeterGroup && channel == m_settings.timeoutMeterChannel &&
        position == m_settings.timeoutMeterPosition) {
        return S_OK;
    }
    // Copies the whole record, which is enough to undo the three stores below. The Guard is held
    // throughout, so restoring it does not wipe out a change made by another guarded put in
    // between.
    const sUnitSettings old = m_settings;
    m_settings.timeoutMeterGroup = static_cast<std::uint8_t>(group);
    m_settings.timeoutMeterChannel = static_cast<std::uint8_t>(channel);
    m_settings.timeoutMeterPosition = static_cast<std::uint8_t>(position);
    if (!SendPut(PRP_TIMEOUTMETER)) {
        m_settings = old;
        return RefuseUnrecorded();
    }
    SetDirty(true);
    return S_OK;
}

HRESULT CCOMQVXUnitObj::get_FrontPanelTimeOut(short* value) {
    return Get(value, [this] { return static_cast<short>(m_settings.frontPanelTimeout); });
}

HRESULT CCOMQVXUnitObj::put_FrontPanelTimeOut(short value) {
    return PutRangedField<std::uint16_t>(
        UNIT_OFFSET(frontPanelTimeout), value, 0, 15, PRP_FRONTPANELTIMEOUT);
}

HRESULT CCOMQVXUnitObj::get_LockFrontPanel(LONG* value) {
    return Get(value, [this] { return static_cast<LONG>(m_settings.lockFrontPanel); });
}

HRESULT CCOMQVXUnitObj::put_LockFrontPanel(LONG value) {
    return PutRangedField<std::uint8_t>(
        UNIT_OFFSET(lockFrontPanel), value, 0, 2, PRP_LOCKFRONTPANEL);
}

HRESULT CCOMQVXUnitObj::get_SignalGeneratorTimeout(short* value) {
    return Get(value, [this] { return static_cast<short>(m_settings.signalGeneratorTimeout); });
}

HRESULT CCOMQVXUnitObj::put_SignalGeneratorTimeout(short value) {
    return PutRangedField<std::uint8_t>(
        UNIT_OFFSET(signalGeneratorTimeout), value, 0, 30, PRP_SIGGENTOUT);
}

HRESULT CCOMQVXUnitObj::get_LastPreset(short* value) {
    return Get(value, [this] { return static_cast<short>(m_settings.lastPreset); });
}

HRESULT CCOMQVXUnitObj::SetLastPreset(short index, VARIANT_BOOL comm) {
    Guard guard(*this);
    // Comes before the range check, so a unit without presets answers S_OK to any index and stores
    // nothing.
    if (!HasPresets() || index == m_settings.lastPreset) {
        return S_OK;
    }
    if (std::optional<RangeError> error = CheckRangeShort(index, 0, 32)) {
        return RangeFailure(*error);
    }
    const std::uint8_t old = m_settings.lastPreset;
    m_settings.lastPreset = static_cast<std::uint8_t>(index);
    // With comm other than VARIANT_TRUE the number is only stored, and no packet goes to the unit.
    // The object is marked dirty and the change event is fired in both cases.
    if (comm == VARIANT_TRUE && !SendPut(PRP_LASTPRESET)) {
        m_settings.lastPreset = old;
        return RefuseUnrecorded();
    }
    SetDirty(true);
    FireDataChanged(PRP_LASTPRESET, 0);
    return S_OK;
}

HRESULT CCOMQVXUnitObj::get_LastMacro(short* value) {
    return Get(value, [this] { return static_cast<short>(m_settings.lastMacro); });
}

HRESULT CCOMQVXUnitObj::put_LastMacro(short value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeShort(value, 1, 255)) {
        return RangeFailure(*error);
    }
    // A unit without macros accepts any number in range and does nothing with it.
    if (m_counts.macros == 0) {
        return S_OK;
    }
    // Without comm there is no unit to pass the number to, so the macro is run here. With comm the
    // number is stored and sent through PutField.
    if (!HasComm()) {
        return RunMacroLocally(value);
    }
    return PutField<std::uint8_t>(
        UNIT_OFFSET(lastMacro), static_cast<std::uint8_t>(value), PRP_LASTMACRO);
}

HRESULT CCOMQVXUnitObj::get_ProgramString(short index, BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeShort(index, 1, 8)) {
        return RangeFailure(*error);
    }
    // Callers count the strings from 1 to 8 and the array from 0, so index 8 reads element 7.
    const unit_settings::ProgramString& text =
        m_programStrings[static_cast<std::size_t>(index) - 1];
    *value = AnsiToWide(std::string_view(text.data(), strnlen(text.data(), text.size())));
    return S_OK;
}

HRESULT CCOMQVXUnitObj::put_ProgramString(short index, const BSTR& value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeShort(index, 1, 8)) {
        return RangeFailure(*error);
    }
    // The index names the string SendProperty sends; a refused put keeps the old one.
    const std::int16_t oldIndex = m_programStringIndex;
    m_programStringIndex = index;
    unit_settings::ProgramString& text = m_programStrings[static_cast<std::size_t>(index) - 1];
    const HRESULT hr = PutText(text.data(), text.size(), value, PRP_PROGRAMSTRING, true);
    // An unchanged text is no failure either: nothing is sent then, but m_programStringIndex stays
    // on the new index.
    if (FAILED(hr)) {
        m_programStringIndex = oldIndex;
    }
    return hr;
}

HRESULT CCOMQVXUnitObj::get_ProgramStringIndex(short* value) {
    return Get(value, [this] { return m_programStringIndex; });
}

// Stores any number without a range check and sends nothing. The range is tested when
// PRP_PROGRAMSTRING is sent.
HRESULT CCOMQVXUnitObj::put_ProgramStringIndex(short value) {
    Guard guard(*this);
    if (value != m_programStringIndex) {
        m_programStringIndex = value;
        SetDirty(true);
    }
    return S_OK;
}

HRESULT CCOMQVXUnitObj::get_LogMask(short* value) {
    return Get(value, [this] { return static_cast<short>(m_settings.logMask); });
}

// All 16 bits belong to the mask, so there is no range check. An argument of -1 is stored as
// 0xFFFF, and get_LogMask returns it as -1 again.
HRESULT CCOMQVXUnitObj::put_LogMask(short value) {
    return PutField<std::uint16_t>(
        UNIT_OFFSET(logMask), static_cast<std::uint16_t>(value), PRP_LOGMASK);
}

// Computes the unit's time from the current time and the kept offset, then shows it in the local
// time zone of this host. The month comes first here, while put_Clock expects the day first, so
// the text of this getter cannot simply be handed back.
HRESULT CCOMQVXUnitObj::get_Clock(BSTR* value) {
    return Get(value, [this] {
        const std::time_t unitTime = static_cast<std::time_t>(m_now() + m_clockOffset);
        std::tm tm{};
        localtime_r(&unitTime, &tm);
        char text[64];
        std::snprintf(text,
                      sizeof text,
                      "%02d/%02d/%d %02d:%02d:%02d",
                      tm.tm_mon + 1,
                      tm.tm_mday,
                      tm.tm_year + 1900,
                      tm.tm_hour,
                      tm.tm_min,
                      tm.tm_sec);
        return Ascii(text);
    });
}

HRESULT CCOMQVXUnitObj::put_Clock(const BSTR& value) {
    Guard guard(*this);
    constexpr std::size_t kMaxClock = 31;
    if (value.size() > kMaxClock) {
        return Error(kErrRange, unit_text::kClockLength);
    }
    // Day first, as the console sends it: "D/M/YYYY H:M:S W", read strictly within the text.
    const std::string text = WideToAnsi(value);
    ClockReader reader{text};
    // These calls must stay in the order of the text, since each one starts where the previous one
    // stopped. "5/12/2024 9:30:00 4" gives day 5, month 12, year 2024, hour 9, minute 30, second 0
    // and weekday 4.
    const int day = reader.Number(2, '/');
    const int month = reader.Number(2, '/');
    const int year = reader.Number(4, ' ');
    const int hour = reader.Number(2, ':');
    const int minute = reader.Number(2, ':');
    const int second = reader.Number(2, ' ');
    const int weekday = reader.Number(1, '\0');
    constexpr int kLastWeekday = 7;
    // The reader's flag is tested first, because after a failure the numbers are 0 and several of
    // those would pass the limits. Number never returns a negative value, so hour, minute, second
    // and weekday need only an upper limit. FullYear is applied just for the length of the month;
    // the packet carries the year as it was typed.
    if (!reader.ok || day < 1 || day > DaysInMonth(month, FullYear(year)) || hour > 23 ||
        minute > 59 || second > 59 || weekday > kLastWeekday) {
        return Error(kErrRange, unit_text::kClockFormat);
    }
    // With no packet to send the put still succeeds, and the clock text has been checked but not
    // used.
    std::unique_ptr<CQVXBinPacket> packet = NewSet(cmd::kClock, 0);
    if (!packet) {
        return S_OK;
    }
    // The year is split into high and low byte: 2024 is 0x07E8 and goes out as 0x07 and 0xE8.
    packet->SetArgBytes(0,
                        static_cast<std::uint8_t>(day),
                        static_cast<std::uint8_t>(month),
                        static_cast<std::uint8_t>(year >> 8),
                        static_cast<std::uint8_t>(year));
    packet->SetArgBytes(1,
                        static_cast<std::uint8_t>(hour),
                        static_cast<std::uint8_t>(minute),
                        static_cast<std::uint8_t>(second),
                        static_cast<std::uint8_t>(weekday));
    // Does by hand what SendPut does, because the clock has no ordinal in SendProperty. Nothing is
    // stored here, so a refusal has no old value to restore.
    m_droppedByPreset = false;
    SendSingle(std::move(packet), 2);
    return m_droppedByPreset ? RefuseUnrecorded() : S_OK;
}

HRESULT CCOMQVXUnitObj::get_CtrlMaster(LONG* value) {
    return Get(value, [this] { return static_cast<LONG>(m_settings.ctrlMaster); });
}

HRESULT CCOMQVXUnitObj::put_CtrlMaster(LONG value) {
    return PutRangedField<std::uint8_t>(UNIT_OFFSET(ctrlMaster), value, 1, 2, PRP_CTRLMASTER);
}

HRESULT CCOMQVXUnitObj::get_AMXDuet(LONG* value) {
    return Get(value, [this] { return static_cast<LONG>(m_settings.amxDuet); });
}

// Takes 0, 1 or 2 like put_SerEcho; both go through PutOffToggleField and share its error text.
HRESULT CCOMQVXUnitObj::put_AMXDuet(LONG value) {
    return PutOffToggleField(UNIT_OFFSET(amxDuet), value, PRP_AMXDUET);
}

HRESULT CCOMQVXUnitObj::get_SerEcho(LONG* value) {
    return Get(value, [this] { return static_cast<LONG>(m_settings.serEcho); });
}

HRESULT CCOMQVXUnitObj::put_SerEcho(LONG value) {
    return PutOffToggleField(UNIT_OFFSET(serEcho), value, PRP_SERECHO);
}

HRESULT CCOMQVXUnitObj::get_CountryCode(LONG* value) {
    return Get(value, [this] { return static_cast<LONG>(m_settings.countryCode); });
}

HRESULT CCOMQVXUnitObj::put_CountryCode(LONG value) {
    return PutRangedField<std::uint8_t>(UNIT_OFFSET(countryCode), value, 1, 16, PRP_COUNTRYCODE);
}

HRESULT CCOMQVXUnitObj::SysConfig(
    short index, short testState, short device, short deviceId, short channel) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeShort(index, 1, 10)) {
        return RangeFailure(*error);
    }
    if (HasComm()) {
        const std::int16_t oldIndex = m_sysConfigIndex;
        // SendSysConfig learns from this member which entry to send. A refused send puts the old
        // index back.
        m_sysConfigIndex = index;
        if (!SendPut(PRP_SYSCONFIG)) {
            m_sysConfigIndex = oldIndex;
            return RefuseUnrecorded();
        }
        return S_OK;
    }
    unit_settings::sSysConfigEntry& e = m_settings.sysConfig[index - 1];
    e = {static_cast<std::uint8_t>(testState),
         static_cast<std::uint8_t>(device),
         static_cast<std::uint8_t>(deviceId),
         static_cast<std::uint8_t>(channel)};
    return S_OK;
}

// Changes one byte of an entry, with field numbers 0 to 3 standing for test state, device type,
// device id and channel. A half-filled entry is kept back until it is complete. Starting from an
// empty entry 5, setting the device type is sent because the entry was complete before; changing
// the id next is only stored; setting the channel completes the entry and is sent.
HRESULT CCOMQVXUnitObj::PutSysConfigField(short index, short value, int field) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeShort(index, 1, 10)) {
        return RangeFailure(*error);
    }
    unit_settings::sSysConfigEntry& e = m_settings.sysConfig[index - 1];
    // Captures the entry by reference, so the same test can be run before and after the change. It
    // must agree with the test in SendSysConfig.
    auto complete = [&e] {
        return (e.testState == 0 && e.deviceType == 0 && e.channel == 0) ||
               (e.deviceType != 0 && e.channel != 0);
    };
    // The order has to match the field numbers passed by the four put_SysConfig methods.
    std::uint8_t* bytes[] = {&e.testState, &e.deviceType, &e.deviceId, &e.channel};
    const auto next = static_cast<std::uint8_t>(value);
    if (*bytes[field] == next) {
        return S_OK;
    }
    // The whole entry is saved, because clearing the device type changes the channel too and a
    // refusal has to undo both.
    const unit_settings::sSysConfigEntry oldEntry = e;
    const std::int16_t oldIndex = m_sysConfigIndex;
    const bool before = complete();
    *bytes[field] = next;
    // Removing the device also clears its channel. {0, 3, 1, 7} becomes {0, 0, 1, 0}, which counts
    // as empty and is sent; with the channel left at 7 the entry would be incomplete.
    if (field == 1 && next == 0) {
        e.channel = 0;
    }
    const bool after = complete();
    // A test state for entry 1 or 2 is sent even if the entry is incomplete, which matches
    // SendSysConfig filling in the bytes of these two in any case.
    const bool testStateOfFirstTwo = field == 0 && index <= 2;
    if (!testStateOfFirstTwo && !before && !after) {
        // Not sent until complete, but changed: the document must know.
        SetDirty(true);
        return S_OK;
    }
    m_sysConfigIndex = index;
    if (!SendPut(PRP_SYSCONFIG)) {
        e = oldEntry;
        m_sysConfigIndex = oldIndex;
        return RefuseUnrecorded();
    }
    SetDirty(true);
    return S_OK;
}

// The member pointer picks which of the four bytes to read, so the getters below share one null
// check, one range check and one Guard.
HRESULT CCOMQVXUnitObj::GetSysConfigField(short index,
                                          short* value,
                                          std::uint8_t unit_settings::sSysConfigEntry::*field) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeShort(index, 1, 10)) {
        return RangeFailure(*error);
    }
    *value = m_settings.sysConfig[index - 1].*field;
    return S_OK;
}

HRESULT CCOMQVXUnitObj::get_SysConfigTestState(short index, short* value) {
    return GetSysConfigField(index, value, &unit_settings::sSysConfigEntry::testState);
}

HRESULT CCOMQVXUnitObj::put_SysConfigTestState(short index, short value) {
    return PutSysConfigField(index, value, 0);
}

HRESULT CCOMQVXUnitObj::get_SysConfigDevType(short index, short* value) {
    return GetSysConfigField(index, value, &unit_settings::sSysConfigEntry::deviceType);
}

HRESULT CCOMQVXUnitObj::put_SysConfigDevType(short index, short value) {
    return PutSysConfigField(index, value, 1);
}

HRESULT CCOMQVXUnitObj::get_SysConfigDevID(short index, short* value) {
    return GetSysConfigField(index, value, &unit_settings::sSysConfigEntry::deviceId);
}

HRESULT CCOMQVXUnitObj::put_SysConfigDevID(short index, short value) {
    return PutSysConfigField(index, value, 2);
}

HRESULT CCOMQVXUnitObj::get_SysConfigChannel(short index, short* value) {
    return GetSysConfigField(index, value, &unit_settings::sSysConfigEntry::channel);
}

HRESULT CCOMQVXUnitObj::put_SysConfigChannel(short index, short value) {
    return PutSysConfigField(index, value, 3);
}

HRESULT CCOMQVXUnitObj::get_IPFilter(short index, BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    // Held while GetAddress takes its own, so it nests like the one in put_IPFilter.
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeShort(index, 1, 8)) {
        return RangeFailure(*error);
    }
    return GetAddress(&m_settings.ipFilter[index - 1], value);
}

HRESULT CCOMQVXUnitObj::put_IPFilter(short index, const BSTR& value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeShort(index, 1, 8)) {
        return RangeFailure(*error);
    }
    // Filters are the only addresses here parsed with allowZeroEnds set to true. PRP_IPFILTER then
    // sends the whole settings record.
    return PutAddress(&m_settings.ipFilter[index - 1], true, value, PRP_IPFILTER);
}

HRESULT CCOMQVXUnitObj::get_SafetyMute(VARIANT_BOOL* value) {
    return Get(value, [this] { return com::ToVariantBool(m_safetyMute != 0); });
}

HRESULT CCOMQVXUnitObj::put_SafetyMute(VARIANT_BOOL value) {
    Guard guard(*this);
    // Sent to the unit like the site's safety mute: a safety control that only stored its value
    // would report success for a mute that never happened.
    const std::int16_t next = value == VARIANT_FALSE ? 0 : 1;
    // Repeating the current state sends no packet and fires no event.
    if (next == m_safetyMute) {
        return S_OK;
    }
    const std::int16_t old = m_safetyMute;
    // Stored before the send, because SendProperty takes both the value and the queue priority
    // from this member. It lies outside m_settings, and this put does not mark the object dirty.
    m_safetyMute = next;
    if (!SendPut(PRP_SAFETYMUTE)) {
        m_safetyMute = old;
        return RefuseUnrecorded();
    }
    // Fired only once the send was not refused, so listeners do not hear of a mute that was rolled
    // back.
    FireDataChanged(PRP_SAFETYMUTE, 0);
    return S_OK;
}

HRESULT CCOMQVXUnitObj::get_FrontPanelPasscode(BSTR* value) {
    return GetTextField(m_settings.frontPanelPasscode, sizeof m_settings.frontPanelPasscode, value);
}

HRESULT CCOMQVXUnitObj::put_FrontPanelPasscode(const BSTR& value) {
    Guard guard(*this);
    constexpr std::size_t kDigits = 4;
    // The length must match exactly and is tested before the digits, so "123" gets the length
    // error and "12a4" the one about digits. An empty text is refused too, which means a passcode
    // cannot be cleared through this put.
    if (value.size() != kDigits) {
        return Error(kErrRange, unit_text::kPasscode);
    }
    if (!unit_settings::IsValidPasscode(WideToAnsi(value))) {
        return Error(kErrRange, unit_text::kPasscodeDigits);
    }
    return PutText(m_settings.frontPanelPasscode,
                   sizeof m_settings.frontPanelPasscode,
                   value,
                   PRP_FRONTPANELPASSCODE,
                   true);
}

#undef UNIT_OFFSET
