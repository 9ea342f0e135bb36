/*
 * Exposes the settings of a gating group and maps each one to its own command. One table links
 * property, command and place in the record: CreateClassPacket looks it up by property to build an
 * outgoing packet, and ApplyClassPacket looks it up by command to apply an incoming one. The puts
 * check or resolve their value and then pass it to PutByte with the field's offset and property.
 */
#include "service/objects/gating_group.h"

#include <cstring>
#include <string>

namespace {

// A setting of the record with its command.
struct Setting {
    // The offset addresses a single byte of the record, so only one-byte fields can be listed.
    ePropertyOrd propertyOrd;
    std::uint16_t command;
    std::size_t offset;
};

// A setting added here is covered in both directions at once. Each property and each command may
// appear only once, since the searches stop at the first match.
constexpr Setting kSettings[] = {
    {PRP_MAXMICS, cmd::kMmax, offsetof(sGatingGroup, maxMics)},
    {PRP_FIRSTMICPRIORITY, cmd::kFmp, offsetof(sGatingGroup, firstMicPriority)},
    {PRP_LASTMICMODE, cmd::kLmo, offsetof(sGatingGroup, lastMicMode)},
    {PRP_GATINGMODE, cmd::kGgrpMode, offsetof(sGatingGroup, mode)},
};

const Setting* FindSetting(ePropertyOrd propertyOrd) {
    for (const Setting& setting : kSettings) {
        if (setting.propertyOrd == propertyOrd) {
            return &setting;
        }
    }
    // Null means the property has no command of its own here.
    return nullptr;
}

const Setting* FindCommand(std::uint16_t command) {
    for (const Setting& setting : kSettings) {
        if (setting.command == command) {
            return &setting;
        }
    }
    return nullptr;
}

}  // namespace

CCOMQVXGatingGroup::CCOMQVXGatingGroup() : TQVXNumberedRecord(grp_G) {}

HRESULT CCOMQVXGatingGroup::get_Name(BSTR* value) {
    return Get(value, [this] { return GetName(); });
}

HRESULT CCOMQVXGatingGroup::put_Name(const BSTR& value) {
    Guard guard(*this);
    return PutName(value);
}

HRESULT CCOMQVXGatingGroup::get_Channel(short* value) {
    // The channel is answered with the group's own number and has no put.
    return Get(value, [this] { return static_cast<short>(GetNumber()); });
}

HRESULT CCOMQVXGatingGroup::get_MaxMics(short* value) {
    return Get(value, [this] { return static_cast<short>(m_record.maxMics); });
}

HRESULT CCOMQVXGatingGroup::put_MaxMics(short value) {
    Guard guard(*this);
    // The check runs on the whole short, before the cast to a byte could wrap a large or negative
    // value into range.
    if (std::optional<RangeError> error = CheckRange(value, 0, gating_group_record::kMaxMics)) {
        return RangeFailure(*error);
    }
    PutByte(offsetof(sGatingGroup, maxMics), static_cast<std::uint8_t>(value), PRP_MAXMICS);
    return S_OK;
}

HRESULT CCOMQVXGatingGroup::get_FirstMicPriority(LONG* value) {
    return Get(value, [this] { return static_cast<LONG>(m_record.firstMicPriority); });
}

HRESULT CCOMQVXGatingGroup::put_FirstMicPriority(LONG value) {
    Guard guard(*this);
    // The request is resolved against the stored byte, so what reaches the record is the resulting
    // state and not the request itself. An empty result is refused and leaves the record alone.
    const std::optional<std::uint8_t> resolved =
        channel::ResolveOnOffPut(value, m_record.firstMicPriority);
    if (!resolved) {
        return Error(kErrRange, channel::text::kOnOffToggle);
    }
    PutByte(offsetof(sGatingGroup, firstMicPriority), *resolved, PRP_FIRSTMICPRIORITY);
    return S_OK;
}

HRESULT CCOMQVXGatingGroup::get_LastMicMode(short* value) {
    return Get(value, [this] { return static_cast<short>(m_record.lastMicMode); });
}

HRESULT CCOMQVXGatingGroup::put_LastMicMode(short value) {
    Guard guard(*this);
    // The special value kLastMicModeAny is let through before the range check; other values must
    // lie between 0 and kMaxMics.
    if (value != gating_group_record::kLastMicModeAny) {
        if (std::optional<RangeError> error = CheckRange(value, 0, gating_group_record::kMaxMics)) {
            return RangeFailure(*error);
        }
    }
    PutByte(offsetof(sGatingGroup, lastMicMode), static_cast<std::uint8_t>(value), PRP_LASTMICMODE);
    return S_OK;
}

HRESULT CCOMQVXGatingGroup::get_Mode(LONG* value) {
    return Get(value, [this] { return static_cast<LONG>(m_record.mode); });
}

HRESULT CCOMQVXGatingGroup::put_Mode(LONG value) {
    Guard guard(*this);
    // A mode the record cannot hold is refused.
    if (std::optional<RangeError> error =
            CheckRange(value, GMODE_TRADITIONAL, GMODE_PROPORTIONAL)) {
        return RangeFailure(*error);
    }
    // The offset tells PutByte which field to write, and the property which setting changed, so
    // the two must name the same field.
    PutByte(offsetof(sGatingGroup, mode), static_cast<std::uint8_t>(value), PRP_GATINGMODE);
    return S_OK;
}

void CCOMQVXGatingGroup::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXGatingGroup;
}

void CCOMQVXGatingGroup::InitRecord(std::int32_t number, std::uint8_t /*deviceType*/) {
    // The device type plays no part: a group starts from the same values on each model, apart from
    // what its number decides.
    InitGatingGroupRecord(m_record, number);
}

bool CCOMQVXGatingGroup::IsValidRecord(std::span<const std::uint8_t> record) {
    // The check runs on a copy of the bytes, and when CopyOf yields none they count as invalid.
    const std::optional<sGatingGroup> group = record::CopyOf<sGatingGroup>(record);
    return group && IsValidGatingGroupRecord(*group);
}

void CCOMQVXGatingGroup::SwapRecord(std::span<std::uint8_t> record) {
    record::Swap(gating_group_record::kLayout, record);
}

std::unique_ptr<CQVXBinPacket> CCOMQVXGatingGroup::CreateClassPacket(ePropertyOrd propertyOrd) {
    // Properties outside the table give no packet, which is how a caller learns that this class
    // has nothing to send for them.
    const Setting* setting = FindSetting(propertyOrd);
    if (setting == nullptr) {
        return nullptr;
    }
    std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(setting->command, 0);
    if (packet) {
        // The value is read from the record at the time of the call, so a new setting has to be
        // stored before its packet is made.
        packet->SetValue(RecordBytes()[setting->offset]);
    }
    return packet;
}

channel::Received CCOMQVXGatingGroup::ApplyClassPacket(CQVXBinPacket& packet) {
    const Setting* setting = FindCommand(packet.GetCommand());
    if (setting == nullptr) {
        // An empty result reports that the command is not one of this group's settings.
        return {};
    }
    // The offset is the one CreateClassPacket reads, so a setting is sent from and received into
    // the same byte.
    return channel::ApplyOnOffByte(packet, RecordBytes()[setting->offset], setting->propertyOrd);
}
