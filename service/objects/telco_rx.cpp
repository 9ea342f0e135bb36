/*
 * Keeps the settings and call state of a telephone line channel in step with its unit. A property
 * put checks the value, stores it in the packed m_record and sends it; CreateClassPacket builds
 * the outgoing packet from that stored state, so a value must be in place before it is sent.
 * Reports come back through ApplyClassPacket, which reads the same tables of ordinal, command and
 * field in the other direction. m_speedDial, m_dialBuffer, m_callStart and m_freshCall live beside
 * the record and carry what a dial or a running call needs.
 */
#include "service/objects/telco_rx.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/text/code_page.h"
#include "service/objects/unit_site.h"
#include "service/store/object_record.h"

namespace {

// The record is packed: its 16-bit fields are reached byte-wise through a member pointer,
// which does not know they may be misaligned.
std::int16_t LoadLevel(const sTelcoRx& record, std::int16_t sTelcoRx::*field) {
    std::int16_t value = 0;
    std::memcpy(&value, &(record.*field), sizeof value);
    return value;
}

void StoreLevel(sTelcoRx& record, std::int16_t sTelcoRx::*field, std::int16_t value) {
    std::memcpy(&(record.*field), &value, sizeof value);
}

namespace text {
constexpr std::u16string_view kDialLength = u"Dial Value must be 1-44 characters.";
constexpr std::u16string_view kDtmf = u"DTMF Values must be 0-9, A-D, #, *, or comma.";
constexpr std::u16string_view kPhoneNumber = u"Invalid Phone Number.";
constexpr std::u16string_view kRxBoost = u"Value must be 0 - 15 dB.";
}  // namespace text

// A byte of the record with its ordinal and command: the put, the send and the report.
struct ByteRow {
    ePropertyOrd propertyOrd;
    std::uint16_t command;
    std::uint8_t sTelcoRx::*field;
};

// Searched by ordinal when a packet is built and by command when a report arrives, so both values
// must be unique within the table. The telcoEnable row serves sending only: ApplyClassPacket takes
// its command out before the search, because a line report does more than store a byte.
constexpr ByteRow kByteRows[] = {
    {PRP_LEVELCONTROL, cmd::kTelcoLvlCtrl, &sTelcoRx::levelControl},
    {PRP_TAMODE, cmd::kTaMode, &sTelcoRx::taMode},
    {PRP_AUTOANSWER, cmd::kAa, &sTelcoRx::autoAnswer},
    {PRP_AUTODISCONNECT, cmd::kAd, &sTelcoRx::autoDisconnect},
    {PRP_RINGER, cmd::kRingerEn, &sTelcoRx::ringer},
    {PRP_TELCOENABLE, cmd::kTe, &sTelcoRx::telcoEnable},
    {PRP_RINGERSEL, cmd::kRingerSel, &sTelcoRx::ringerSel},
    {PRP_VORELLPHASE, cmd::kVorellphase, &sTelcoRx::vorellphase},
    {PRP_RXBOOSTLEVEL, cmd::kRxBoost, &sTelcoRx::rxBoostLevel},
    {PRP_RXBOOSTENABLE, cmd::kRxBstEn, &sTelcoRx::rxBoostEnable},
    {PRP_RXREDUCTION, cmd::kRxRd, &sTelcoRx::rxReduction},
    {PRP_AUTOANSWERRINGS, cmd::kAaRings, &sTelcoRx::autoAnswerRings},
    {PRP_ACONN, cmd::kAConn, &sTelcoRx::audibleConnect},
    {PRP_NC, cmd::kNcd, &sTelcoRx::nc},
    {PRP_NCSEL, cmd::kNcSel, &sTelcoRx::ncSel},
};

// The tone levels, hundredths of a dB.
struct LevelRow {
    ePropertyOrd propertyOrd;
    std::uint16_t command;
    std::int16_t sTelcoRx::*field;
};

// These fields are 16 bits wide inside the packed record, so users of a row go through LoadLevel
// and StoreLevel instead of binding a reference to the field.
constexpr LevelRow kLevelRows[] = {
    {PRP_ACONNLVL, cmd::kAConnLvl, &sTelcoRx::audibleConnectLevel},
    {PRP_DTONELVL, cmd::kDToneLvl, &sTelcoRx::dialToneLevel},
    {PRP_RINGERLVL, cmd::kRingerLvl, &sTelcoRx::ringerLevel},
    {PRP_DTMFLVL, cmd::kDtmfLvl, &sTelcoRx::dtmfLevel},
};

// Commands without arguments and the event a report of them raises.
struct ActionRow {
    ePropertyOrd propertyOrd;  // sent by the method
    std::uint16_t command;
    ePropertyOrd reported;  // raised by the unit's report; PRP_ALL: none
};

// PRP_ALL in the last column makes ApplyClassPacket accept the report without announcing it, as
// with the ringer test.
constexpr ActionRow kActionRows[] = {
    {PRP_HOOKFLASH, cmd::kHook, PRP_HOOKFLASH},
    {PRP_NULL, cmd::kNull, PRP_NULL},
    {PRP_REDIAL, cmd::kRedial, PRP_REDIAL},
    {PRP_RINGERTEST, cmd::kRingerTest, PRP_ALL},
    {PRP_RING, cmd::kRing, PRP_RING},
};

// The limit applies to both signs. In hundredths it is 1200, well inside the 16-bit field.
constexpr double kToneLevelDb = 12.0;
constexpr std::int16_t kHookLengthMin = 50;
constexpr std::int16_t kHookLengthMax = 2000;
constexpr std::int16_t kSpeedDialMax = 20;
// Argument words of the dial, local-number and caller-id commands.
constexpr std::size_t kTextArg = 1;
constexpr std::size_t kDialReportCharacters = 40;
constexpr std::size_t kCallerNameArg = 5;
constexpr std::size_t kCallDurationCharacters = 8;

// Callers must name Row themselves, since it cannot be deduced from an array passed as a span. The
// pointer refers into the table, so it stays valid as long as the table does; no match gives a
// null pointer.
template <typename Row>
const Row* FindRow(std::span<const Row> rows, auto matches) {
    const auto it = std::find_if(rows.begin(), rows.end(), matches);
    return it == rows.end() ? nullptr : &*it;
}

// The length stops at the first zero byte or at the field size, whichever comes first, so a field
// filled to its last byte is still read within its bounds.
std::string Field(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

// Clearing the whole field first leaves no tail of a longer earlier text and supplies the
// terminator. Text that does not fit is cut: "12345" in a field of 4 bytes becomes "123". The size
// must be at least 1, because size - 1 would wrap at zero.
void SetField(char* field, std::size_t size, std::string_view text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// "hh:mm:ss" with two digits each and minutes and seconds below 60, in seconds.
std::optional<std::int32_t> ParseCallDuration(std::string_view text) {
    // The length test comes first, as the fixed positions read below exist only in a text of
    // exactly eight characters.
    if (text.size() != kCallDurationCharacters || text[2] != ':' || text[5] != ':') {
        return std::nullopt;
    }
    std::int32_t parts[3] = {};
    // Each part starts three characters after the one before, at 0, 3 and 6, which skips the
    // colons.
    for (std::size_t i = 0; i < 3; ++i) {
        const char tens = text[i * 3];
        const char ones = text[i * 3 + 1];
        if (tens < '0' || tens > '9' || ones < '0' || ones > '9') {
            return std::nullopt;
        }
        parts[i] = (tens - '0') * 10 + (ones - '0');
    }
    // Hours have no limit of their own beyond the two digits, so the longest duration accepted is
    // "99:59:59".
    if (parts[1] >= 60 || parts[2] >= 60) {
        return std::nullopt;
    }
    // "01:02:03" gives (1 * 60 + 2) * 60 + 3 = 3723.
    return (parts[0] * 60 + parts[1]) * 60 + parts[2];
}

}  // namespace

CCOMQVXTelcoRX::CCOMQVXTelcoRX() : TQVXChannel(grp_TELCORX) {}

// Types 3 and 4 of this channel are looked up in the base class as 5 and 6; other types pass
// unchanged.
com::ComPtr<CCOMQVXMeter> CCOMQVXTelcoRX::GetMeterOfType(std::int32_t type) const {
    if (type == 3 || type == 4) {
        type += 2;
    }
    return TQVXChannel::GetMeterOfType(type);
}

// The result is cleared before the type is checked, so a caller that ignores the range error finds
// null and not an old pointer. A valid type without a meter is no error: it returns S_OK with
// null. Otherwise Detach passes the reference on, and the caller has to release it.
HRESULT CCOMQVXTelcoRX::get_GetMeter(eMeterType type, IQVXMeter** value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    *value = nullptr;
    if (type < 1 || type > kMeterTypeCount) {
        return Error(kErrRange, channel::text::kInvalidType);
    }
    com::ComPtr<CCOMQVXMeter> meter = GetMeterOfType(type);
    *value = meter ? static_cast<IQVXMeter*>(meter.Detach()) : nullptr;
    return S_OK;
}

HRESULT CCOMQVXTelcoRX::get_NumMeters(short* value) {
    return Get(value, [] { return static_cast<short>(kMeterTypeCount); });
}

// Climbs from the channel to its unit and from there to the site, whose clock is preferred. A
// channel without a unit, or a unit whose parent is not a CQVXUnitSite, falls back to the real
// clock. Call starts and durations both use this method, so they are measured on the same clock.
platform::sync::Clock& CCOMQVXTelcoRX::Clock() {
    CQVXBaseObj* unit = GetParent();
    auto* site = unit ? dynamic_cast<CQVXUnitSite*>(unit->GetParent()) : nullptr;
    return site ? site->GetClock() : platform::sync::RealClock();
}

HRESULT CCOMQVXTelcoRX::PutOnOff(std::uint8_t sTelcoRx::*field,
                                 std::int32_t value,
                                 ePropertyOrd propertyOrd) {
    Guard guard(*this);
    // The current value goes in as well because a toggle can only be resolved against it; the
    // guard is already held, so the value cannot change between the reading and the store.
    const std::optional<std::uint8_t> resolved = channel::ResolveOnOffPut(value, m_record.*field);
    if (!resolved) {
        return Error(kErrRange, channel::text::kOnOffToggle);
    }
    // This has to be worked out before PutStored, whose setter overwrites the old value. Only the
    // step from 0 to a nonzero telcoEnable counts, and the flag is raised only if PutStored also
    // returns true.
    const bool goesOffHook = field == &sTelcoRx::telcoEnable && m_record.*field == 0 && *resolved;
    if (PutStored(
            m_record.*field,
            *resolved,
            [this, field](std::uint8_t v) { m_record.*field = v; },
            propertyOrd) &&
        goesOffHook) {
        // Tells ApplyDialReport to begin a new last number with the next report and not to append
        // to the previous call's digits.
        m_freshCall = true;
    }
    return S_OK;
}

// The range is checked on the full 32-bit value, before the cast to a byte; afterwards 257 would
// look like 1. The limits passed in must themselves lie within 0 to 255.
HRESULT CCOMQVXTelcoRX::PutByte(std::uint8_t sTelcoRx::*field,
                                std::int32_t value,
                                std::int32_t lo,
                                std::int32_t hi,
                                ePropertyOrd propertyOrd) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRange(value, lo, hi)) {
        return RangeFailure(*error);
    }
    PutStored(
        m_record.*field,
        static_cast<std::uint8_t>(value),
        [this, field](std::uint8_t v) { m_record.*field = v; },
        propertyOrd);
    return S_OK;
}

HRESULT CCOMQVXTelcoRX::PutToneLevel(std::int16_t sTelcoRx::*field,
                                     double value,
                                     ePropertyOrd propertyOrd) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeReal(value, -kToneLevelDb, kToneLevelDb)) {
        return RangeFailure(*error);
    }
    // Rounding matters because decimal fractions are not exact in binary: 0.29 * 100.0 is slightly
    // below 29, and a plain cast would store 28. A put of 3.456 is stored as 346 and read back as
    // 3.46.
    PutStored(
        LoadLevel(m_record, field),
        static_cast<std::int16_t>(std::lround(value * 100.0)),
        [this, field](std::int16_t v) { StoreLevel(m_record, field, v); },
        propertyOrd);
    return S_OK;
}

// For commands that carry no value. Nothing is compared or stored, so a repeated call asks for the
// command to be sent again.
HRESULT CCOMQVXTelcoRX::SendAction(ePropertyOrd propertyOrd) {
    Guard guard(*this);
    SendProperty(propertyOrd);
    return S_OK;
}

HRESULT CCOMQVXTelcoRX::get_LevelControl(eOnOffToggle* value) {
    return Get(value, [this] { return static_cast<eOnOffToggle>(m_record.levelControl); });
}

HRESULT CCOMQVXTelcoRX::put_LevelControl(eOnOffToggle value) {
    return PutOnOff(&sTelcoRx::levelControl, value, PRP_LEVELCONTROL);
}

HRESULT CCOMQVXTelcoRX::get_TAMode(eTAMode* value) {
    return Get(value, [this] { return static_cast<eTAMode>(m_record.taMode); });
}

// The enumeration value is checked as a plain integer, so a number cast to eTAMode from outside
// its range is refused.
HRESULT CCOMQVXTelcoRX::put_TAMode(eTAMode value) {
    return PutByte(&sTelcoRx::taMode, value, TA_AUTO, TA_BURST, PRP_TAMODE);
}

HRESULT CCOMQVXTelcoRX::get_AutoAnswer(std::int32_t* value) {
    return Get(value, [this] { return static_cast<std::int32_t>(m_record.autoAnswer); });
}

HRESULT CCOMQVXTelcoRX::put_AutoAnswer(std::int32_t value) {
    // The field holds 0 to 2, so a 2 is stored as it stands.
    Guard guard(*this);
    if (value < 0 || value > 2) {
        return Error(kErrRange, channel::text::kOnOffToggle);
    }
    PutStored(
        m_record.autoAnswer,
        static_cast<std::uint8_t>(value),
        [this](std::uint8_t v) { m_record.autoAnswer = v; },
        PRP_AUTOANSWER);
    return S_OK;
}

HRESULT CCOMQVXTelcoRX::get_AutoDisconnect(eAutoDiscType* value) {
    return Get(value, [this] { return static_cast<eAutoDiscType>(m_record.autoDisconnect); });
}

HRESULT CCOMQVXTelcoRX::put_AutoDisconnect(eAutoDiscType value) {
    return PutByte(
        &sTelcoRx::autoDisconnect, value, AT_OFF, AT_LOOPDROP_CALLPROGRESS, PRP_AUTODISCONNECT);
}

HRESULT CCOMQVXTelcoRX::get_HookLength(short* value) {
    return Get(value, [this] { return static_cast<short>(m_record.hookLength); });
}

// The record keeps the length unsigned while the property is a signed short. The accepted range of
// 50 to 2000 fits both, so the casts lose nothing.
HRESULT CCOMQVXTelcoRX::put_HookLength(short value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeShort(value, kHookLengthMin, kHookLengthMax)) {
        return RangeFailure(*error);
    }
    PutStored(
        m_record.hookLength,
        static_cast<std::uint16_t>(value),
        [this](std::uint16_t v) { m_record.hookLength = v; },
        PRP_HOOKLENGTH);
    return S_OK;
}

HRESULT CCOMQVXTelcoRX::get_TelcoEnable(eOnOffToggle* value) {
    return Get(value, [this] { return static_cast<eOnOffToggle>(m_record.telcoEnable); });
}

// Switching the line on has two effects beyond the stored byte: PutOnOff marks a fresh call, and
// CreateClassPacket starts the call time when it builds the packet.
HRESULT CCOMQVXTelcoRX::put_TelcoEnable(eOnOffToggle value) {
    return PutOnOff(&sTelcoRx::telcoEnable, value, PRP_TELCOENABLE);
}

HRESULT CCOMQVXTelcoRX::get_LastNumber(BSTR* value) {
    return Get(value, [this] {
        return BSTR(AnsiToWide(Field(m_record.lastNumber, sizeof m_record.lastNumber)));
    });
}

HRESULT CCOMQVXTelcoRX::SpeedDial(short index) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeShort(index, 1, kSpeedDialMax)) {
        return RangeFailure(*error);
    }
    // The packet takes its index from m_speedDial, so it must be set before the send. It is not
    // part of the record, and the object is not marked dirty here.
    m_speedDial = index;
    SendProperty(PRP_SPEEDDIAL);
    return S_OK;
}

// Checks the length on the wide text, then converts, raises to upper case and checks the
// characters. The last number is left alone here; it is written when the unit reports what was
// dialled, in ApplyDialReport.
HRESULT CCOMQVXTelcoRX::Dial(const BSTR& dialVal) {
    Guard guard(*this);
    const std::u16string_view wide = dialVal;
    if (wide.empty() || wide.size() > telco_rx_record::kLastNumberCharacters) {
        return Error(kErrRange, text::kDialLength);
    }
    std::string dial = WideToAnsi(wide);
    // Raising the letters before the check lets callers use lower case: "12a#" is checked and sent
    // as "12A#". The comparison covers plain a to z only and does not depend on the locale.
    std::transform(dial.begin(), dial.end(), dial.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    if (!IsDialString(dial)) {
        return Error(kErrRange, text::kDtmf);
    }
    // CreateClassPacket reads the digits from this buffer, so it is filled before the send and
    // only with text that passed both checks.
    SetField(m_dialBuffer, sizeof m_dialBuffer, dial);
    SendProperty(PRP_DIAL);
    return S_OK;
}

HRESULT CCOMQVXTelcoRX::HookFlash() {
    return SendAction(PRP_HOOKFLASH);
}

HRESULT CCOMQVXTelcoRX::Null() {
    return SendAction(PRP_NULL);
}

HRESULT CCOMQVXTelcoRX::ReDial() {
    return SendAction(PRP_REDIAL);
}

HRESULT CCOMQVXTelcoRX::RingerTest() {
    return SendAction(PRP_RINGERTEST);
}

HRESULT CCOMQVXTelcoRX::get_RXBoostLevel(short* value) {
    return Get(value, [this] { return static_cast<short>(m_record.rxBoostLevel); });
}

// Does its own check instead of using PutByte so that the error text can name the dB range.
HRESULT CCOMQVXTelcoRX::put_RXBoostLevel(short value) {
    Guard guard(*this);
    if (value < 0 || value > telco_rx_record::kMaxRxBoostLevel) {
        return Error(kErrRange, text::kRxBoost);
    }
    PutStored(
        m_record.rxBoostLevel,
        static_cast<std::uint8_t>(value),
        [this](std::uint8_t v) { m_record.rxBoostLevel = v; },
        PRP_RXBOOSTLEVEL);
    return S_OK;
}

HRESULT CCOMQVXTelcoRX::get_RXBoostEnable(eOnOffToggle* value) {
    return Get(value, [this] { return static_cast<eOnOffToggle>(m_record.rxBoostEnable); });
}

HRESULT CCOMQVXTelcoRX::put_RXBoostEnable(eOnOffToggle value) {
    return PutOnOff(&sTelcoRx::rxBoostEnable, value, PRP_RXBOOSTENABLE);
}

HRESULT CCOMQVXTelcoRX::get_AudibleConnect(eOnOffToggle* value) {
    return Get(value, [this] { return static_cast<eOnOffToggle>(m_record.audibleConnect); });
}

HRESULT CCOMQVXTelcoRX::put_AudibleConnect(eOnOffToggle value) {
    return PutOnOff(&sTelcoRx::audibleConnect, value, PRP_ACONN);
}

HRESULT CCOMQVXTelcoRX::get_AudibleConnectLevel(double* value) {
    // Access by name needs no LoadLevel, since the compiler knows here that the field is packed.
    // Dividing by 100.0 keeps the fraction; an integer 100 would turn 346 into 3.
    return Get(value, [this] { return m_record.audibleConnectLevel / 100.0; });
}

HRESULT CCOMQVXTelcoRX::put_AudibleConnectLevel(double value) {
    return PutToneLevel(&sTelcoRx::audibleConnectLevel, value, PRP_ACONNLVL);
}

HRESULT CCOMQVXTelcoRX::get_DialToneLevel(double* value) {
    return Get(value, [this] { return m_record.dialToneLevel / 100.0; });
}

HRESULT CCOMQVXTelcoRX::put_DialToneLevel(double value) {
    return PutToneLevel(&sTelcoRx::dialToneLevel, value, PRP_DTONELVL);
}

HRESULT CCOMQVXTelcoRX::get_RingerLevel(double* value) {
    return Get(value, [this] { return m_record.ringerLevel / 100.0; });
}

HRESULT CCOMQVXTelcoRX::put_RingerLevel(double value) {
    return PutToneLevel(&sTelcoRx::ringerLevel, value, PRP_RINGERLVL);
}

HRESULT CCOMQVXTelcoRX::get_DTMFLevel(double* value) {
    return Get(value, [this] { return m_record.dtmfLevel / 100.0; });
}

HRESULT CCOMQVXTelcoRX::put_DTMFLevel(double value) {
    return PutToneLevel(&sTelcoRx::dtmfLevel, value, PRP_DTMFLVL);
}

HRESULT CCOMQVXTelcoRX::get_RingerSel(short* value) {
    return Get(value, [this] { return static_cast<short>(m_record.ringerSel); });
}

HRESULT CCOMQVXTelcoRX::put_RingerSel(short value) {
    return PutByte(&sTelcoRx::ringerSel, value, 1, 3, PRP_RINGERSEL);
}

HRESULT CCOMQVXTelcoRX::get_LocalNumber(BSTR* value) {
    return Get(value, [this] {
        return BSTR(AnsiToWide(Field(m_record.localNumber, sizeof m_record.localNumber)));
    });
}

HRESULT CCOMQVXTelcoRX::put_LocalNumber(const BSTR& value) {
    Guard guard(*this);
    if (!channel::FitsText(value, telco_rx_record::kLocalNumberCharacters)) {
        return Error(kErrRange, channel::text::kTooManyCharacters);
    }
    const std::string number = WideToAnsi(value);
    if (!IsDialString(number)) {
        return Error(kErrRange, text::kPhoneNumber);
    }
    // The comparison is between texts, so bytes behind the terminator play no part. An unchanged
    // number neither marks the object dirty nor sends anything. The field is written before the
    // send because the packet is built from it.
    if (Field(m_record.localNumber, sizeof m_record.localNumber) != number) {
        SetField(m_record.localNumber, sizeof m_record.localNumber, number);
        SetDirty(true);
        SendProperty(PRP_LOCALNUMBER);
    }
    return S_OK;
}

HRESULT CCOMQVXTelcoRX::get_Vorellphase(eOnOffToggle* value) {
    return Get(value, [this] { return static_cast<eOnOffToggle>(m_record.vorellphase); });
}

HRESULT CCOMQVXTelcoRX::put_Vorellphase(eOnOffToggle value) {
    return PutOnOff(&sTelcoRx::vorellphase, value, PRP_VORELLPHASE);
}

HRESULT CCOMQVXTelcoRX::get_RXReduction(eOnOffToggle* value) {
    return Get(value, [this] { return static_cast<eOnOffToggle>(m_record.rxReduction); });
}

HRESULT CCOMQVXTelcoRX::put_RXReduction(eOnOffToggle value) {
    return PutOnOff(&sTelcoRx::rxReduction, value, PRP_RXREDUCTION);
}

HRESULT CCOMQVXTelcoRX::get_AutoAnswerRings(short* value) {
    return Get(value, [this] { return static_cast<short>(m_record.autoAnswerRings); });
}

HRESULT CCOMQVXTelcoRX::put_AutoAnswerRings(short value) {
    return PutByte(&sTelcoRx::autoAnswerRings, value, 2, 4, PRP_AUTOANSWERRINGS);
}

HRESULT CCOMQVXTelcoRX::get_NC(short* value) {
    return Get(value, [this] { return static_cast<short>(m_record.nc); });
}

HRESULT CCOMQVXTelcoRX::put_NC(short value) {
    return PutByte(&sTelcoRx::nc, value, 6, 15, PRP_NC);
}

HRESULT CCOMQVXTelcoRX::get_NCSel(eOnOffToggle* value) {
    return Get(value, [this] { return static_cast<eOnOffToggle>(m_record.ncSel); });
}

HRESULT CCOMQVXTelcoRX::put_NCSel(eOnOffToggle value) {
    return PutOnOff(&sTelcoRx::ncSel, value, PRP_NCSEL);
}

HRESULT CCOMQVXTelcoRX::get_Ringer(eOnOffToggle* value) {
    return Get(value, [this] { return static_cast<eOnOffToggle>(m_record.ringer); });
}

HRESULT CCOMQVXTelcoRX::put_Ringer(eOnOffToggle value) {
    return PutOnOff(&sTelcoRx::ringer, value, PRP_RINGER);
}

HRESULT CCOMQVXTelcoRX::get_CallDuration(std::int32_t* value) {
    // A running call needs both a nonzero telcoEnable and a known start; without either the answer
    // is 0. The clock counts thousandths of a second and the division drops the remainder, so
    // 65900 ticks after the start read as 65.
    return Get(value, [this] {
        if (m_record.telcoEnable == 0 || !m_callStart) {
            return std::int32_t{0};
        }
        return static_cast<std::int32_t>((Clock().Now() - *m_callStart) / 1000);
    });
}

HRESULT CCOMQVXTelcoRX::get_CallerID(BSTR* value) {
    return Get(value, [this] {
        return BSTR(channel_record::GetText(m_record.callerId, channel_record::kTextCapacity));
    });
}

// CQVXBaseObj

void CCOMQVXTelcoRX::SetDefaults() {
    // The base class resets the shared state; the lines below reset the working values kept
    // outside the record. Index 1 is the lowest that SpeedDial accepts, so the default is itself a
    // valid choice.
    TQVXChannel::SetDefaults();
    m_speedDial = 1;
    std::fill(std::begin(m_dialBuffer), std::end(m_dialBuffer), '\0');
    m_freshCall = false;
}

// Whatever property is asked for, a successful base query is followed by one for the call
// duration, which has a command of its own. The answer arrives in ApplyCallDuration and corrects
// the start of the call. If the base query fails, the second is not sent.
bool CCOMQVXTelcoRX::QueryProperty(ePropertyOrd propertyOrd) {
    if (!TQVXChannel::QueryProperty(propertyOrd)) {
        return false;
    }
    std::unique_ptr<CQVXBinPacket> duration = CreateQueryPacket(cmd::kCallDur);
    duration->SetOwner(PacketOwner());
    return SendPacket(duration, kQueryPriority);
}

int CCOMQVXTelcoRX::GetOldFormatKind() {
    return GetUnitModel() == ID_QVXWyzUnit ? 26 : 31;
}

void CCOMQVXTelcoRX::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXTelcoRX;
}

// Number and device type do not matter, as each record of this kind starts from the same defaults.
void CCOMQVXTelcoRX::InitRecord(std::int32_t /*number*/, std::uint8_t /*deviceType*/) {
    InitTelcoRxRecord(m_record);
}

// A span that CopyOf cannot turn into a record is rejected before its contents are looked at.
bool CCOMQVXTelcoRX::IsValidRecord(std::span<const std::uint8_t> record) {
    const std::optional<sTelcoRx> telco = record::CopyOf<sTelcoRx>(record);
    return telco && IsValidTelcoRxRecord(*telco);
}

void CCOMQVXTelcoRX::SwapRecord(std::span<std::uint8_t> record) {
    record::Swap(telco_rx_record::kLayout, record);
}

// Tries the tables first and leaves the switch to properties whose value is a number outside them
// or a text. The values come from the object and not from the caller, so they must already be
// stored. An ordinal found nowhere gives a null pointer.
std::unique_ptr<CQVXBinPacket> CCOMQVXTelcoRX::CreateClassPacket(ePropertyOrd propertyOrd) {
    if (const ByteRow* row = FindRow<ByteRow>(
            kByteRows, [propertyOrd](const ByteRow& r) { return r.propertyOrd == propertyOrd; })) {
        // Building this packet is what starts the call time on a put. The record already holds the
        // new value at this point, so a packet that switches the line off leaves the start alone.
        if (propertyOrd == PRP_TELCOENABLE && m_record.telcoEnable != 0) {
            StartCall();
        }
        return CreateValueSetPacket(row->command, m_record.*(row->field));
    }
    if (const LevelRow* row = FindRow<LevelRow>(kLevelRows, [propertyOrd](const LevelRow& r) {
            return r.propertyOrd == propertyOrd;
        })) {
        return CreateValueSetPacket(row->command, LoadLevel(m_record, row->field));
    }
    if (const ActionRow* row = FindRow<ActionRow>(kActionRows, [propertyOrd](const ActionRow& r) {
            return r.propertyOrd == propertyOrd;
        })) {
        return CreateSetPacket(row->command, 0);
    }
    std::unique_ptr<CQVXBinPacket> packet;
    switch (propertyOrd) {
        case PRP_HOOKLENGTH:
            return CreateValueSetPacket(cmd::kHookD, m_record.hookLength);
        case PRP_SPEEDDIAL:
            return CreateValueSetPacket(cmd::kSpeedDial, m_speedDial);
        case PRP_DIAL:
            packet = CreateSetPacket(cmd::kDial, 0);
            packet->SetArgString(kTextArg, m_dialBuffer, telco_rx_record::kLastNumberCharacters);
            return packet;
        case PRP_LOCALNUMBER:
            packet = CreateSetPacket(cmd::kLocalNum, 0);
            packet->SetArgString(kTextArg,
                                 Field(m_record.localNumber, sizeof m_record.localNumber),
                                 telco_rx_record::kLocalNumberCharacters);
            return packet;
        default:
            return nullptr;
    }
}

// A later call replaces the earlier start, so when the unit confirms that the line is on, the
// duration counts from that report and no longer from the send.
void CCOMQVXTelcoRX::StartCall() {
    m_callStart = Clock().Now();
}

channel::Received CCOMQVXTelcoRX::ApplyClassPacket(CQVXBinPacket& packet) {
    const std::uint16_t command = packet.GetCommand();
    // Must stay ahead of the table search: kByteRows also holds this command, and its plain
    // handling would skip the call start, the fresh-call flag and the query for the dialled
    // number.
    if (command == cmd::kTe) {
        return ApplyLineReport(packet);
    }
    if (const ByteRow* row = FindRow<ByteRow>(
            kByteRows, [command](const ByteRow& r) { return r.command == command; })) {
        std::uint8_t value = m_record.*(row->field);
        const channel::Received received = channel::ApplyOnOffByte(packet, value, row->propertyOrd);
        m_record.*(row->field) = value;
        return received;
    }
    if (const LevelRow* row = FindRow<LevelRow>(
            kLevelRows, [command](const LevelRow& r) { return r.command == command; })) {
        // The helper changes its argument through a reference, which must not be bound to a packed
        // 16-bit field. The value is therefore worked on in a local copy and written back.
        std::int16_t value = LoadLevel(m_record, row->field);
        const PacketApply applied = ApplyOnOffArgShort(packet, -1, value);
        StoreLevel(m_record, row->field, value);
        return {applied.handled, applied.changed, row->propertyOrd};
    }
    if (const ActionRow* row = FindRow<ActionRow>(
            kActionRows, [command](const ActionRow& r) { return r.command == command; })) {
        // A line event is announced, but the document holds nothing of it.
        channel::Received received{true, false, row->reported};
        // The announcement is set apart from the changed flag, which stays false here, so
        // listeners can still learn of a ring or a hook flash.
        received.announce = row->reported != PRP_ALL;
        return received;
    }
    switch (command) {
        case cmd::kHookD: {
            // The local also bridges the types, since the helper works on a signed value and the
            // record holds an unsigned one.
            auto value = static_cast<std::int16_t>(m_record.hookLength);
            const PacketApply applied = ApplyOnOffArgShort(packet, -1, value);
            m_record.hookLength = static_cast<std::uint16_t>(value);
            return {applied.handled, applied.changed, PRP_HOOKLENGTH};
        }
        case cmd::kSpeedDial: {
            // This member lies outside the packed record, so it can be handed over directly.
            const PacketApply applied = ApplyOnOffArgShort(packet, -1, m_speedDial);
            return {applied.handled, applied.changed, PRP_SPEEDDIAL};
        }
        case cmd::kDial:
            return ApplyDialReport(packet);
        case cmd::kLocalNum: {
            const PacketApply applied = UpdateAnsiFieldFromPacket(
                packet, kTextArg, telco_rx_record::kLocalNumberCharacters, m_record.localNumber);
            return {applied.handled, applied.changed, PRP_LOCALNUMBER};
        }
        case cmd::kCallDur:
            return ApplyCallDuration(packet);
        case cmd::kCallerId:
            return ApplyCallerId(packet);
        default:
            return {};
    }
}

channel::Received CCOMQVXTelcoRX::ApplyLineReport(CQVXBinPacket& packet) {
    // The old value is kept because only the change from 0 to nonzero begins a fresh call. A
    // repeated report that the line is on must not make ApplyDialReport discard the digits
    // collected so far.
    const std::uint8_t before = m_record.telcoEnable;
    std::uint8_t value = before;
    const channel::Received received = channel::ApplyOnOffByte(packet, value, PRP_TELCOENABLE);
    m_record.telcoEnable = value;
    if (value != 0) {
        if (before == 0) {
            m_freshCall = true;
        }
        StartCall();
    } else {
        // The unit tells the number of the call that has ended.
        std::unique_ptr<CQVXBinPacket> query = CreateQueryPacket(cmd::kDial);
        query->SetOwner(PacketOwner());
        SendPacket(query, kQueryPriority);
        // With no start left, get_CallDuration has nothing to count from until the next call
        // starts or the unit reports a duration.
        m_callStart.reset();
    }
    return received;
}

// Builds the last number from reports that may bring single digits or a whole number. In a fresh
// call the report "5" replaces the old number, and "1" then makes it "51". A later "5551234" has
// more than two characters, so it counts as a whole number and replaces what was collected.
channel::Received CCOMQVXTelcoRX::ApplyDialReport(const CQVXBinPacket& packet) {
    const std::string before = Field(m_record.lastNumber, sizeof m_record.lastNumber);
    const std::string dial = packet.GetArgString(kTextArg, kDialReportCharacters);
    SetField(m_dialBuffer, sizeof m_dialBuffer, dial);
    std::string last = before;
    if (m_freshCall) {
        last = dial;
        // Cleared after the first report of the call, even an empty one, so that later short
        // reports are appended.
        m_freshCall = false;
    } else {
        last += dial;
    }
    if (dial.size() > 2) {
        last = dial;
    }
    // Appending can outgrow the field; the surplus is dropped from the end, which keeps the digits
    // dialled first.
    last.resize(std::min(last.size(), telco_rx_record::kLastNumberCharacters));
    SetField(m_record.lastNumber, sizeof m_record.lastNumber, last);
    channel::Received received{true, last != before, PRP_DIAL};
    // Each dial report is announced, even one that leaves the last number as it was, because
    // m_dialBuffer has taken new digits and listeners may follow them.
    received.announce = true;
    return received;
}

channel::Received CCOMQVXTelcoRX::ApplyCallDuration(const CQVXBinPacket& packet) {
    // Only a well-formed duration re-bases the call: anything else could put its start in the
    // future.
    if (const std::optional<std::int32_t> seconds =
            ParseCallDuration(packet.GetArgString(kTextArg, kCallDurationCharacters))) {
        // The start is placed so far back that the usual subtraction gives the reported time:
        // "00:01:30" puts it 90000 ticks before now, and get_CallDuration then returns 90.
        m_callStart = Clock().Now() - static_cast<platform::sync::Tick>(*seconds) * 1000;
    }
    // The report counts as handled even when its text is malformed, and it changes no stored
    // property.
    return {true, false, PRP_ALL};
}

channel::Received CCOMQVXTelcoRX::ApplyCallerId(const CQVXBinPacket& packet) {
    // A copy of the whole record lets one comparison at the end cover both the number and the
    // name. Comparing bytes works because the packed record has no padding with undefined
    // contents.
    const sTelcoRx before = m_record;
    // The reported number goes into localNumber, the same field that put_LocalNumber and the
    // local-number report write, so a caller-id report replaces what was there.
    UpdateAnsiFieldFromPacket(
        packet, kTextArg, telco_rx_record::kLocalNumberCharacters, m_record.localNumber);
    const std::u16string name =
        AnsiToWide(packet.GetArgString(kCallerNameArg, telco_rx_record::kCallerIdCharacters));
    // The limit is applied a second time because it now counts wide characters after the
    // conversion, not bytes of the packet.
    channel_record::SetText(
        m_record.callerId,
        channel_record::kTextCapacity,
        std::u16string_view(name).substr(0, telco_rx_record::kCallerIdCharacters));
    channel::Received received{
        true, std::memcmp(&before, &m_record, sizeof before) != 0, PRP_CALLERID};
    received.announce = true;
    return received;
}

// Rewrites the received record in place, so that the bytes left in the span are the ones to be
// taken over. The span must hold at least a full sTelcoRx, as the copies do not check its size.
void CCOMQVXTelcoRX::MergeReceivedRecord(const CQVXBinPacket& packet,
                                         std::span<std::uint8_t> record) {
    sTelcoRx received;
    std::memcpy(&received, record.data(), sizeof received);
    // Done before the source is examined, so a record that switches the line on marks a fresh call
    // wherever it came from. It must also run while m_record still holds the old value.
    if (m_record.telcoEnable == 0 && received.telcoEnable != 0) {
        m_freshCall = true;
    }
    // A record from another source is left exactly as received and so counts in full.
    if (!packet.IsFromUnit()) {
        return;
    }
    // A record the unit sends on its own brings only what may change at the unit.
    sTelcoRx merged = m_record;
    merged.head = received.head;
    merged.levelControl = received.levelControl;
    merged.nc = received.nc;
    merged.ncSel = received.ncSel;
    // Fields not listed above go back with this object's own values, so the unit's copy of them
    // does not overwrite local settings.
    std::memcpy(record.data(), &merged, sizeof merged);
}
