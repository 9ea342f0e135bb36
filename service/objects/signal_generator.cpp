/*
 * Keeps the settings of a unit's signal generator in one packed record and moves them between COM
 * clients, the stored document and the unit. A put checks its value, then stores it, marks the
 * object dirty and sends a packet if the record differs. Packets from the unit go the other way:
 * they overwrite the record and fire change events without sending anything back. The on/off
 * switch has a packet of its own, while the other settings travel together. The channels and
 * groups allowed depend on the device type, so one channel table serves the puts, the defaults and
 * the validity check.
 */
#include "service/objects/signal_generator.h"

#include <algorithm>
#include <cstring>

#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/codec/hundredths.h"
#include "service/objects/channel_core.h"
#include "service/objects/send_priority.h"

namespace sig_gen_record {

namespace {

// The models whose inputs are line inputs only (the Plux and its kin).
bool HasNoMicrophones(std::uint8_t deviceType) {
    return deviceType == 2 || deviceType == 14;
}

}  // namespace

// The range is inclusive at both ends. Device type 3 has four microphones, so grp_L gives 5 to 8
// there and grp_I 1 to 8; device type 1 gives 9 to 12 and 1 to 12. A highest of 0 makes the range
// empty, so no channel passes.
ChannelRange TargetChannels(std::uint8_t deviceType, int group) {
    if (HasNoMicrophones(deviceType)) {
        // Each group other than grp_M gets 1 to 2 here, even a number that is no target group, so
        // callers test with IsTargetGroup first.
        return group == grp_M ? ChannelRange{1, 0} : ChannelRange{1, 2};
    }
    // Line inputs are numbered after the microphones: four on the Merq, eight elsewhere.
    const int mics = deviceType == 3 ? 4 : 8;
    switch (group) {
        case grp_M:
            return {1, mics};
        case grp_I:
            return {1, mics + 4};
        case grp_L:
            return {mics + 1, mics + 4};
        default:
            return {1, 0};
    }
}

// grp_I spans microphones and line inputs together, so its end is the widest limit: 2 on device
// types 2 and 14, 8 on type 3, 12 elsewhere.
int MaxTargetChannel(std::uint8_t deviceType) {
    return TargetChannels(deviceType, grp_I).highest;
}

}  // namespace sig_gen_record

namespace {

constexpr std::uint8_t kKnownDeviceTypes[] = {1, 2, 3, 10, 13, 14, 16};
constexpr double kMinAmplitudeDb = -60.0;
constexpr double kMaxAmplitudeDb = 20.0;
constexpr double kMaxToneHz = 20000.0;

bool IsTargetGroup(int group) {
    return group == grp_M || group == grp_I || group == grp_L;
}

}  // namespace

void InitSigGenRecord(sSigGen& gen, std::uint8_t deviceType) {
    record::Initialise(sig_gen_record::kLayout, record::AsBytes(gen));
    // The layout's default group is the microphones. Where that group is empty the record would
    // fail IsValidSigGenRecord, so it is moved to grp_I, whose channel 1 exists.
    if (sig_gen_record::TargetChannels(deviceType, grp_M).highest == 0) {
        gen.group = grp_I;
    }
}

bool IsValidSigGenRecord(const sSigGen& gen, std::uint8_t deviceType) {
    // The layout admits any frequency from 0 because noise does not use it. The 20 Hz floor
    // therefore applies to tones alone: 1500 fails with SIG_TONE and passes with pink noise.
    if (!record::IsValid(sig_gen_record::kLayout, record::AsBytes(gen)) ||
        !IsTargetGroup(gen.group) ||
        (gen.type == SIG_TONE && gen.frequency < sig_gen_record::kMinToneFrequency)) {
        return false;
    }
    // Other device types have no channel limit.
    if (std::find(std::begin(kKnownDeviceTypes), std::end(kKnownDeviceTypes), deviceType) ==
        std::end(kKnownDeviceTypes)) {
        return true;
    }
    // Channel and group are judged as a pair: on device type 1, channel 5 is valid with grp_M (1
    // to 8) and invalid with grp_L (9 to 12).
    const sig_gen_record::ChannelRange range =
        sig_gen_record::TargetChannels(deviceType, gen.group);
    return gen.channel >= range.lowest && gen.channel <= range.highest;
}

CCOMQVXSignalGenerator::CCOMQVXSignalGenerator() {
    // A starting model, so that DeviceType() has something to convert until SetVariant supplies
    // the unit's own.
    SetUnitModel(ID_QVXQarUnit);
}

HRESULT CCOMQVXSignalGenerator::QueryKindInterface(void** value) {
    if (!value) {
        return E_POINTER;
    }
    IQVXSignalGenerator* itf = this;
    // This reference belongs to the caller, who has to release it.
    itf->AddRef();
    *value = itf;
    return S_OK;
}

HRESULT CCOMQVXSignalGenerator::get_Channel(short* value) {
    return Get(value, [this] { return static_cast<short>(m_record.channel); });
}

HRESULT CCOMQVXSignalGenerator::put_Channel(short value) {
    Guard guard(*this);
    // Any channel some group allows; the pair is completed by the group put.
    if (std::optional<RangeError> error =
            CheckRange(value, 1, sig_gen_record::MaxTargetChannel(DeviceType()))) {
        return RangeFailure(*error);
    }
    // SendProperty treats every id but PRP_SIGENABLE alike, so a new channel goes out with the
    // group, type, amplitude and frequency beside it. The range check above also keeps the cast to
    // a byte from wrapping.
    Put(
        m_record.channel,
        static_cast<std::uint8_t>(value),
        [this](std::uint8_t v) { m_record.channel = v; },
        PRP_CHANNEL);
    return S_OK;
}

HRESULT CCOMQVXSignalGenerator::get_Group(eGroup* value) {
    return Get(value, [this] { return static_cast<eGroup>(m_record.group); });
}

HRESULT CCOMQVXSignalGenerator::put_Group(eGroup value) {
    Guard guard(*this);
    // The second test refuses grp_M on device types 2 and 14, which have no microphones. The
    // stored channel is not moved to fit the new group.
    if (!IsTargetGroup(value) || sig_gen_record::TargetChannels(DeviceType(), value).highest == 0) {
        return Error(kErrRange, sig_gen_text::kTargetGroup);
    }
    Put(
        m_record.group,
        static_cast<std::uint8_t>(value),
        [this](std::uint8_t v) { m_record.group = v; },
        PRP_GROUP);
    return S_OK;
}

HRESULT CCOMQVXSignalGenerator::get_SigGenType(eSigGenType* value) {
    return Get(value, [this] { return static_cast<eSigGenType>(m_record.type); });
}

HRESULT CCOMQVXSignalGenerator::put_SigGenType(eSigGenType value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRange(value, SIG_PINK, SIG_TONE)) {
        return RangeFailure(*error);
    }
    Put(
        m_record.type,
        static_cast<std::uint8_t>(value),
        [this](std::uint8_t v) { m_record.type = v; },
        PRP_SIGTYPE);
    return S_OK;
}

HRESULT CCOMQVXSignalGenerator::get_Amplitude(double* value) {
    return Get(value, [this] { return m_record.amplitude / 100.0; });
}

HRESULT CCOMQVXSignalGenerator::put_Amplitude(double value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeReal(value, kMinAmplitudeDb, kMaxAmplitudeDb)) {
        return RangeFailure(*error);
    }
    // -20.5 dB is stored as -2050. The comparison is made in hundredths, so a value that converts
    // to the stored number is no change and sends nothing.
    Put(
        m_record.amplitude,
        ToHundredthsShort(value),
        [this](std::int16_t v) { m_record.amplitude = v; },
        PRP_AMPLITUDE);
    return S_OK;
}

HRESULT CCOMQVXSignalGenerator::get_Frequency(double* value) {
    return Get(value, [this] { return m_record.frequency / 100.0; });
}

HRESULT CCOMQVXSignalGenerator::put_Frequency(double value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeReal(value, 0.0, kMaxToneHz)) {
        return RangeFailure(*error);
    }
    // 20,000 Hz becomes 2,000,000, hence the 32-bit field. A tone of 5 Hz is stored as 500 and
    // reads back as 5, but CreateSigGenPacket sends 2000 for it.
    Put(
        m_record.frequency,
        static_cast<std::uint32_t>(ToHundredths(value)),
        [this](std::uint32_t v) { m_record.frequency = v; },
        PRP_FREQUENCY);
    return S_OK;
}

HRESULT CCOMQVXSignalGenerator::get_Enable(eOnOffToggle* value) {
    return Get(value, [this] { return static_cast<eOnOffToggle>(m_record.enable); });
}

HRESULT CCOMQVXSignalGenerator::put_Enable(eOnOffToggle value) {
    Guard guard(*this);
    // The present state is passed in so that a toggle can be resolved to the 0 or 1 to store; an
    // empty result means the value was not accepted.
    const std::optional<std::uint8_t> enable = channel::ResolveOnOffPut(value, m_record.enable);
    if (!enable) {
        return Error(kErrRange, channel::text::kOnOffToggle);
    }
    Put(
        m_record.enable, *enable, [this](std::uint8_t v) { m_record.enable = v; }, PRP_SIGENABLE);
    return S_OK;
}

bool CCOMQVXSignalGenerator::IsDataValid() {
    return IsValidSigGenRecord(m_record, DeviceType());
}

void CCOMQVXSignalGenerator::SetDefaults() {
    InitSigGenRecord(m_record, DeviceType());
}

// Asks for both packets whichever property is named. The quality turns pending once both questions
// are sent, and ReceivePacket makes it current when the switch is answered.
bool CCOMQVXSignalGenerator::QueryProperty(ePropertyOrd /*propertyOrd*/) {
    std::unique_ptr<CQVXBinPacket> settings = CreateQueryPacket(cmd::kSigGen);
    if (!SendPacket(settings, kQueryPriority)) {
        return false;
    }
    std::unique_ptr<CQVXBinPacket> enable = CreateQueryPacket(cmd::kSigGenEn);
    if (enable) {
        enable->SetOwner(PacketOwner());
    }
    if (!SendPacket(enable, kQueryPriority)) {
        return false;
    }
    SetQuality(QUALITY_PENDING_DOWN);
    return true;
}

bool CCOMQVXSignalGenerator::ReceivePacket(CQVXBinPacket& packet) {
    switch (packet.GetCommand()) {
        case cmd::kSigGen: {
            // Channel in the top byte, group in the next, type in the lowest, as
            // CreateSigGenPacket packs them: 0x0A030001 is channel 10, group 3, type 1.
            const std::uint32_t word0 = packet.GetArg(0);
            // Starting from a copy keeps size and enable, which this packet does not carry. The
            // struct is packed, so memcmp meets no padding bytes.
            sSigGen received = m_record;
            received.channel = static_cast<std::uint8_t>(word0 >> 24);
            received.group = static_cast<std::uint8_t>(word0 >> 16);
            received.type = static_cast<std::uint8_t>(word0 & 0xFF);
            // The low 16 bits are read as signed: 0xF830 becomes -2000, which is -20 dB.
            received.amplitude = static_cast<std::int16_t>(packet.GetArg(1) & 0xFFFF);
            received.frequency = packet.GetArg(2);
            if (std::memcmp(&received, &m_record, sizeof(received)) != 0) {
                // Written straight to the record, as a put would send the values back to the unit.
                m_record = received;
                FireDataChanged(PRP_ALL, 0);
                SetDirty(true);
            }
            break;
        }
        case cmd::kSigGenEn: {
            std::uint8_t enable = m_record.enable;
            if (ApplyOnOffArgByte(packet, 0, enable).changed) {
                m_record.enable = enable;
                FireDataChanged(PRP_SIGENABLE, 0);
                SetDirty(true);
            }
            SetQuality(QUALITY_CURRENT);
            break;
        }
        default:
            return false;
    }
    // A broadcast returns false even though its values have been taken.
    return !packet.IsBroadcast();
}

bool CCOMQVXSignalGenerator::SendProperty(ePropertyOrd propertyOrd) {
    std::unique_ptr<CQVXBinPacket> packet;
    if (propertyOrd == PRP_SIGENABLE) {
        packet = CreateSetPacket(cmd::kSigGenEn, 0);
        if (packet) {
            packet->SetArg(0, m_record.enable);
        }
    } else {
        packet = CreateSigGenPacket();
    }
    if (packet) {
        packet->SetOwner(PacketOwner());
    }
    return packet && SendPacket(packet, kSetPriority);
}

void CCOMQVXSignalGenerator::SetVariant(eObjectType unitModel) {
    // The base must learn the model first, because the defaults depend on the device type.
    // Existing settings are lost.
    CQVXBaseObj::SetVariant(unitModel);
    SetDefaults();
}

void CCOMQVXSignalGenerator::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXSignalGenerator;
}

int CCOMQVXSignalGenerator::Serialize(SerialDirection direction,
                                      SerialTarget target,
                                      std::uint8_t* buffer,
                                      std::size_t size) {
    QVXSerialize serializer(direction, target, buffer, size);
    serializer.SerializeBlock(true, false, &m_record, sizeof(m_record));
    return serializer.GetCount();
}

std::unique_ptr<CQVXBinPacket> CCOMQVXSignalGenerator::CreateSigGenPacket() const {
    std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(cmd::kSigGen, 0);
    if (!packet) {
        return nullptr;
    }
    packet->SetArg(0,
                   (std::uint32_t{m_record.channel} << 24) | (std::uint32_t{m_record.group} << 16) |
                       m_record.type);
    // Sign-extended to the full word, so -2000 goes out as 0xFFFFF830.
    packet->SetArg(1, static_cast<std::uint32_t>(std::int32_t{m_record.amplitude}));
    // Noise carries no frequency; a tone goes out at 20 Hz at least.
    const std::uint32_t frequency = m_record.frequency;
    // The record keeps its own frequency, so going from noise back to a tone brings the earlier
    // one back.
    packet->SetArg(
        2, m_record.type == SIG_TONE ? std::max(frequency, sig_gen_record::kMinToneFrequency) : 0);
    return packet;
}
