/*
 * Keeps the two names of an expansion bus channel in one record and steers reads, writes and label
 * packets to one of them. m_selected decides which half Name means; it is a one-time choice, as
 * reading the to-bus name puts it back to from-bus. A write is checked, stored, then marked and
 * sent, or only stored while a preset is recorded. A label received names its half itself and
 * resets the selection across the unit.
 */
#include "service/objects/expansion_audio.h"

#include <cstring>

#include "service/idl/unit_interfaces.h"

CCOMQVXEAudioChannel::CCOMQVXEAudioChannel() : TQVXNumberedRecord(grp_E) {}

HRESULT CCOMQVXEAudioChannel::get_Name(BSTR* value) {
    return Get(value, [this] { return ReadName(); });
}

HRESULT CCOMQVXEAudioChannel::put_Name(const BSTR& value) {
    // SetChildName takes no lock itself, so it is taken here.
    Guard guard(*this);
    return SetChildName(value);
}

HRESULT CCOMQVXEAudioChannel::get_Channel(short* value) {
    return Get(value, [this] { return static_cast<short>(GetNumber()); });
}

HRESULT CCOMQVXEAudioChannel::get_OutputName(BSTR* value) {
    // Reads the to-bus name whatever is selected, and resets the selection as a side effect.
    return Get(value, [this] { return ReadOutputName(); });
}

HRESULT CCOMQVXEAudioChannel::put_OutputName(const BSTR& value) {
    Guard guard(*this);
    return PutSide(Side::ToBus, value);
}

void CCOMQVXEAudioChannel::SelectHalf(int half) {
    // The argument runs opposite to the values of Side and of the label packet: 0 is from-bus
    // here, while 1 is from-bus there. A plain cast would swap the names.
    m_selected = half != 0 ? Side::ToBus : Side::FromBus;
}

std::u16string CCOMQVXEAudioChannel::GetChildName() {
    return ReadName();
}

HRESULT CCOMQVXEAudioChannel::SetChildName(std::u16string_view name) {
    return PutSide(m_selected, name);
}

void CCOMQVXEAudioChannel::ResetHalves() {
    auto* unit = dynamic_cast<IQVXUnitObj*>(GetParent());
    if (unit == nullptr) {
        SelectHalf(0);
        return;
    }
    // Starts at 0 so that the loop does nothing if the call leaves it unset.
    short count = 0;
    unit->get_ChannelCount(grp_E, &count);
    for (short index = 1; index <= count; ++index) {
        com::ComPtr<IQVXEAudioChannel> channel;
        if (unit->get_QVXEAudioChannel(index, channel.ReleaseAndGetAddressOf()) == S_OK &&
            channel) {
            static_cast<CCOMQVXEAudioChannel*>(channel.Get())->SelectHalf(0);
        }
    }
}

bool CCOMQVXEAudioChannel::SendProperty(ePropertyOrd propertyOrd) {
    if (propertyOrd == PRP_NAME) {
        return SendLabel(m_selected);
    }
    return TQVXNumberedRecord::SendProperty(propertyOrd);
}

void CCOMQVXEAudioChannel::SetDirty(bool dirty) {
    // Clearing is dropped as well as setting, so during recording the flag keeps its value.
    if (!IsRecordingPreset()) {
        TQVXNumberedRecord::SetDirty(dirty);
    }
}

void CCOMQVXEAudioChannel::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXEAudioChannel;
}

void CCOMQVXEAudioChannel::InitRecord(std::int32_t number, std::uint8_t /*deviceType*/) {
    if (number != 0) {
        InitEAudioRecord(m_record, number);
    }
}

bool CCOMQVXEAudioChannel::IsValidRecord(std::span<const std::uint8_t> record) {
    const std::optional<sEAudioChannel> channel = record::CopyOf<sEAudioChannel>(record);
    return channel && IsValidEAudioRecord(*channel);
}

void CCOMQVXEAudioChannel::SwapRecord(std::span<std::uint8_t> record) {
    record::Swap(expansion_record::kAudioLayout, record);
}

channel::Received CCOMQVXEAudioChannel::ApplyLabel(CQVXBinPacket& packet) {
    // Only the low byte counts, the reverse of what SendLabel writes; m_selected plays no part.
    const Side side = (packet.GetValue() & 0xFF) != 0 ? Side::FromBus : Side::ToBus;
    const bool changed =
        channel_record::SetText(NameOf(side), channel_record::kTextCapacity, ReceivedName(packet));
    ResetHalves();
    return {true, changed, PRP_NAME, true};
}

char16_t* CCOMQVXEAudioChannel::NameOf(Side side) {
    return side == Side::FromBus ? m_record.name : m_record.outputName;
}

std::u16string CCOMQVXEAudioChannel::ReadName() {
    // After SelectHalf(1) the first read gives outputName and the next one name.
    if (m_selected == Side::ToBus) {
        return ReadOutputName();
    }
    return channel_record::GetText(m_record.name, channel_record::kTextCapacity);
}

std::u16string CCOMQVXEAudioChannel::ReadOutputName() {
    m_selected = Side::FromBus;
    return channel_record::GetText(m_record.outputName, channel_record::kTextCapacity);
}

// The half named is the one stored and sent, whichever half the selector names now.
HRESULT CCOMQVXEAudioChannel::PutSide(Side side, std::u16string_view name) {
    // Tested before anything is stored, so a refused name leaves record and selection alone.
    if (!channel::FitsText(name, kNameCharacters)) {
        return Error(kErrRange, channel::text::kTooManyCharacters);
    }
    // A recorded name goes into the preset even if unchanged, and no label is sent.
    if (IsRecordingPreset()) {
        channel_record::SetText(NameOf(side), channel_record::kTextCapacity, name);
        MarkListeningPresetDirty();
        SetDirty(true);
    } else if (channel_record::SetText(NameOf(side), channel_record::kTextCapacity, name)) {
        SetDirty(true);
        SendLabel(side);
    }
    // With a connection, ApplyLabel does this when a label arrives.
    if (!HasComm()) {
        ResetHalves();
    }
    return S_OK;
}

bool CCOMQVXEAudioChannel::SendLabel(Side side) {
    // The text comes from the record, so the new name must be stored before this is called.
    std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(cmd::kLabel, 0);
    if (!packet || !packet->SetArgWideString(
                       1,
                       channel_record::GetText(NameOf(side), channel_record::kTextCapacity),
                       kNameCharacters)) {
        return false;
    }
    packet->SetValue(side == Side::FromBus ? 1 : 0);
    return SendPacket(packet, kSetPriority);
}
