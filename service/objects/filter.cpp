/*
 * Holds one equaliser band in host byte order, with frequency, gain or slope and bandwidth as
 * whole hundredths, and keeps it in step with the unit. Puts check the value, convert it, and only
 * on a real change mark the object dirty and send a packet. Changes from outside come either as a
 * band inside the owner's record, through LoadBand, or as single commands, through ReceivePacket.
 * The filter select is kept twice, in m_filtsel and in the band's enabled field, so changes to it
 * should go through SetFiltsel, which writes both.
 */
#include "service/objects/filter.h"

#include <cstring>

#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/codec/hundredths.h"
#include "service/objects/channel_core.h"
#include "service/objects/send_priority.h"

namespace {

constexpr std::int32_t kAnyNode = 255;
constexpr double kMaxFrequencyHz = 20000.0;
constexpr double kMaxBandwidth = 5.0;
// SetAll's gain-or-slope limits, and those of a type without a range of its own.
constexpr double kMinGainSlopeDb = -80.0;
constexpr double kMaxGainSlopeDb = 24.0;

struct GainSlopeRange {
    double lo;
    double hi;
};

// The GainSlope put's range for a filter type: gain for the shelving and parametric types,
// slope for the crossovers, the record's whole range for the others.
GainSlopeRange GainSlopeRangeOf(std::uint8_t type) {
    // The range follows the type stored at the time of the put, so the type has to be set before
    // the value: 18.0 is refused while the band is parametric, whose upper limit is 15.0, and
    // accepted once it is Butterworth.
    switch (type) {
        case FT_LOWSHELVING:
        case FT_HIGHSHELVING:
            return {-15.0, 15.0};
        case FT_PARAMETRICEQ:
            return {-80.0, 15.0};
        case FT_BESSEL:
        case FT_BUTTERWORTH:
        case FT_LINKWITZ_RILEY:
            return {12.0, 24.0};
        default:
            return {kMinGainSlopeDb, kMaxGainSlopeDb};
    }
}

}  // namespace

void CCOMQVXFilter::LoadBand(std::span<const std::uint8_t, sizeof(sFilterBand)> bytes) {
    // The bytes are copied out first, so the swap works on an aligned local band and leaves the
    // caller's data untouched. Validity is judged after the swap, on host-order values.
    sFilterBand band;
    std::memcpy(&band, bytes.data(), sizeof(band));
    SwapFilterBandRecord(band);
    if (!IsValidFilterBandRecord(band)) {
        GetIdentityText(filter_text::kInvalidBand, -1, 0, 0, m_node);
        return;
    }
    if (std::memcmp(&band, &m_band, sizeof(band)) == 0) {
        return;
    }
    // The band is copied whole, enabled field included, so the select has to be derived from it
    // again here.
    m_band = band;
    m_filtsel = m_band.enabled != 0 ? 1 : 0;
    FireDataChanged(PRP_ALL, 0);
}

void CCOMQVXFilter::StoreBand(std::span<std::uint8_t, sizeof(sFilterBand)> bytes) const {
    // Only the copy is swapped; m_band has to stay in host order for the other methods.
    sFilterBand band = m_band;
    SwapFilterBandRecord(band);
    std::memcpy(bytes.data(), &band, sizeof(band));
}

HRESULT CCOMQVXFilter::get_Node(short* value) {
    return Get(value, [this] { return static_cast<short>(m_node); });
}

HRESULT CCOMQVXFilter::get_Type(eFilterType* value) {
    return Get(value, [this] { return static_cast<eFilterType>(m_band.type); });
}

HRESULT CCOMQVXFilter::put_Type(eFilterType value) {
    Guard guard(*this);
    // The range is checked on the full enum value, before the cast to a byte could wrap it.
    if (std::optional<RangeError> error = CheckRange(value, FT_NONE, FT_NOTCH)) {
        return RangeFailure(*error);
    }
    if (value != m_band.type) {
        // SetType also takes the band out when the new type is FT_NONE.
        SetType(static_cast<std::uint8_t>(value));
        BandChanged(PRP_TYPE);
    }
    return S_OK;
}

HRESULT CCOMQVXFilter::get_Frequency(double* value) {
    // Dividing by 100.0 keeps the fraction: a stored 100050 reads as 1000.5 Hz.
    return Get(value, [this] { return m_band.frequency / 100.0; });
}

HRESULT CCOMQVXFilter::put_Frequency(double value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeReal(value, 0.0, kMaxFrequencyHz)) {
        return RangeFailure(*error);
    }
    // The upper limit of 20000.0 Hz becomes 2000000, too large for 16 bits. The comparison below
    // uses the converted number, so a put that comes to the same hundredths sends nothing.
    const auto frequency = static_cast<std::uint32_t>(ToHundredths(value));
    if (frequency != m_band.frequency) {
        m_band.frequency = frequency;
        BandChanged(PRP_FREQUENCY);
    }
    return S_OK;
}

HRESULT CCOMQVXFilter::get_GainSlope(double* value) {
    return Get(value, [this] { return m_band.gainSlope / 100.0; });
}

HRESULT CCOMQVXFilter::put_GainSlope(double value) {
    Guard guard(*this);
    const GainSlopeRange range = GainSlopeRangeOf(m_band.type);
    if (std::optional<RangeError> error = CheckRangeReal(value, range.lo, range.hi)) {
        return RangeFailure(*error);
    }
    // The widest range, -80.0 to 24.0, becomes -8000 to 2400 and fits a signed 16-bit field.
    const std::int16_t gainSlope = ToHundredthsShort(value);
    if (gainSlope != m_band.gainSlope) {
        m_band.gainSlope = gainSlope;
        BandChanged(PRP_GAINSLOPE);
    }
    return S_OK;
}

HRESULT CCOMQVXFilter::get_Bandwidth(double* value) {
    return Get(value, [this] { return m_band.bandwidth / 100.0; });
}

HRESULT CCOMQVXFilter::put_Bandwidth(double value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeReal(value, 0.0, kMaxBandwidth)) {
        return RangeFailure(*error);
    }
    // The limit of 5.0 becomes 500, well within 16 bits.
    const auto bandwidth = static_cast<std::uint16_t>(ToHundredths(value));
    if (bandwidth != m_band.bandwidth) {
        m_band.bandwidth = bandwidth;
        BandChanged(PRP_BANDWIDTH);
    }
    return S_OK;
}

HRESULT CCOMQVXFilter::get_Filtsel(eOnOffToggle* value) {
    return Get(value, [this] { return static_cast<eOnOffToggle>(m_filtsel); });
}

HRESULT CCOMQVXFilter::put_Filtsel(eOnOffToggle value) {
    Guard guard(*this);
    // The request is resolved against the present select, and an empty result means the value is
    // not one the property takes.
    const std::optional<std::uint8_t> filtsel = channel::ResolveOnOffPut(value, m_filtsel);
    if (!filtsel) {
        return Error(kErrRange, channel::text::kOnOffToggle);
    }
    if (*filtsel != m_filtsel) {
        SetFiltsel(*filtsel);
        SetDirty(true);
        SendProperty(PRP_BYPASS);
    }
    return S_OK;
}

HRESULT CCOMQVXFilter::SetAll(eFilterType filtType,
                              double frequency,
                              double gainSlope,
                              double bandwidth) {
    Guard guard(*this);
    // All four arguments are checked before the band is touched, so a refused call leaves it
    // exactly as it was.
    if (filtType < FT_NONE || filtType > FT_NOTCH) {
        return Error(kErrRange, filter_text::kBadType);
    }
    if (!InRealRange(frequency, 0.0, kMaxFrequencyHz)) {
        return Error(kErrRange, filter_text::kBadFrequency);
    }
    if (!InRealRange(gainSlope, kMinGainSlopeDb, kMaxGainSlopeDb)) {
        return Error(kErrRange, filter_text::kBadGainSlope);
    }
    // A bandwidth the band cannot hold would make the filter's own record invalid.
    if (std::optional<RangeError> error = CheckRangeReal(bandwidth, 0.0, kMaxBandwidth)) {
        return RangeFailure(*error);
    }
    // Starting from the present band keeps its enabled field, which none of the arguments sets,
    // and lets one comparison tell whether anything changed.
    sFilterBand band = m_band;
    band.type = static_cast<std::uint8_t>(filtType);
    band.frequency = static_cast<std::uint32_t>(ToHundredths(frequency));
    band.gainSlope = ToHundredthsShort(gainSlope);
    band.bandwidth = static_cast<std::uint16_t>(ToHundredths(bandwidth));
    if (std::memcmp(&band, &m_band, sizeof(band)) != 0) {
        const std::uint8_t type = band.type;
        // The old type goes back into the copy so that SetType makes the type change, and with it
        // the switch-off that FT_NONE brings.
        band.type = m_band.type;
        m_band = band;
        SetType(type);
        // PRP_TYPE is enough for all four values, because the filter packet is built from the
        // whole band.
        BandChanged(PRP_TYPE);
    }
    return S_OK;
}

void CCOMQVXFilter::SetConnected(bool online) {
    // Only a real change of state goes on, so repeated calls do not disturb the quality.
    if (online == IsConnected()) {
        return;
    }
    if (online) {
        // With push on connect, the local values count as current at once. Otherwise QueryProperty
        // is called, which sends nothing here, and the quality waits for the band or a filter
        // packet to settle it.
        if (GetPushOnConnect()) {
            SetQuality(QUALITY_CURRENT);
        } else {
            QueryProperty(PRP_ALL);
        }
    } else {
        // Offline values count as cached when there is a document behind them, and as defaults
        // when there is none.
        SetQuality(GetDocument() ? QUALITY_CACHE : QUALITY_DEFAULT);
    }
    SetConnectedFlag(online);
}

bool CCOMQVXFilter::IsDataValid() {
    return IsValidFilterBandRecord(m_band);
}

void CCOMQVXFilter::SetDefaults() {
    record::Initialise(filter_record::kLayout, record::AsBytes(m_band));
    m_filtsel = 1;
}

// Sends no packet; the result only says that PRP_ALL is a property this object accepts a query
// for.
bool CCOMQVXFilter::QueryProperty(ePropertyOrd propertyOrd) {
    // The band is read with its owner's record.
    return propertyOrd == PRP_ALL;
}

bool CCOMQVXFilter::ReceivePacket(CQVXBinPacket& packet) {
    const std::int32_t node = packet.GetValueHigh();
    // A packet for another node is offered to the children, while node 255 is taken by whichever
    // filter it reaches.
    if (node != m_node && node != kAnyNode) {
        return ReceivePacketChildren(packet);
    }
    switch (packet.GetCommand()) {
        case cmd::kFilter: {
            // The packet has no on/off switch, so the copy carries the present enabled field over.
            sFilterBand band = m_band;
            band.type = static_cast<std::uint8_t>(packet.GetValue() & 0xFF);
            band.frequency = packet.GetArg(1);
            // The high half is read back as signed: 0xFA24 becomes -1500, which is -15.0.
            band.gainSlope = static_cast<std::int16_t>(packet.GetArgHigh16(2));
            band.bandwidth = packet.GetArgLow16(2);
            // Even a packet that repeats the known band confirms it, so the quality is raised
            // before the comparison.
            SetQuality(QUALITY_CURRENT);
            if (std::memcmp(&band, &m_band, sizeof(band)) != 0) {
                m_band = band;
                FireDataChanged(PRP_ALL, 0);
                SetDirty(true);
            }
            break;
        }
        case cmd::kFiltSel: {
            std::uint8_t filtsel = static_cast<std::uint8_t>(packet.GetValue() & 0xFF);
            if (const std::optional<std::uint8_t> resolved =
                    channel::ResolveOnOffPut(filtsel, m_filtsel)) {
                filtsel = *resolved;
                // The resolved state replaces the request in the packet, so whoever reads it next
                // sees the outcome.
                packet.SetValueLow(filtsel);
            }
            const bool changed = filtsel != m_filtsel;
            SetFiltsel(filtsel);
            // Listeners are told of each select packet, changed or not; only a change marks the
            // object dirty.
            FireDataChanged(PRP_BYPASS, 0);
            if (changed) {
                SetDirty(true);
            }
            break;
        }
        default:
            return ReceivePacketChildren(packet);
    }
    // Packets for node 255 and broadcasts return false although they were applied here; true is
    // kept for a packet meant for this filter alone.
    return node != kAnyNode && !packet.IsBroadcast();
}

bool CCOMQVXFilter::SendProperty(ePropertyOrd propertyOrd) {
    switch (propertyOrd) {
        case PRP_ALL: {
            // The select goes out before the band, and only the band's packet decides the result.
            // A packet that could not be made needs no test here, since SendPacket returns false
            // for null.
            std::unique_ptr<CQVXBinPacket> filtsel = CreateFiltselPacket();
            SendPacket(filtsel, kSetPriority);
            std::unique_ptr<CQVXBinPacket> filter = CreateFilterPacket();
            if (!SendPacket(filter, kSetPriority)) {
                return false;
            }
            // While a preset is being recorded the quality stays as it is.
            if (!IsRecordingPreset()) {
                SetQuality(QUALITY_PENDING_UP);
            }
            return true;
        }
        case PRP_TYPE:
        case PRP_FREQUENCY:
        case PRP_GAINSLOPE:
        case PRP_BANDWIDTH: {
            // One command carries type, frequency, gain or slope and bandwidth together, so a
            // change to any of them sends the same packet.
            std::unique_ptr<CQVXBinPacket> filter = CreateFilterPacket();
            return SendPacket(filter, kSetPriority);
        }
        case PRP_BYPASS: {
            std::unique_ptr<CQVXBinPacket> filtsel = CreateFiltselPacket();
            return SendPacket(filtsel, kSetPriority);
        }
        default:
            return false;
    }
}

bool CCOMQVXFilter::SendPacket(std::unique_ptr<CQVXBinPacket>& packet, int priority) {
    if (!packet) {
        return false;
    }
    // The node is stamped here for every packet, so the Create methods fill only the low byte:
    // select 1 on node 3 goes out as 0x0301.
    packet->SetValueHigh(m_node);
    return CQVXBaseObj::SendPacket(packet, priority);
}

void CCOMQVXFilter::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXFilter;
}

int CCOMQVXFilter::Serialize(SerialDirection direction,
                             SerialTarget target,
                             std::uint8_t* buffer,
                             std::size_t size) {
    QVXSerialize serializer(direction, target, buffer, size);
    // Band first, then select: the same calls serve both directions, so changing their order would
    // break data already written.
    serializer.SerializeBlock(true, false, &m_band, sizeof(m_band));
    serializer.SerializeByteField(true, false, m_filtsel);
    return serializer.GetCount();
}

std::unique_ptr<CQVXBinPacket> CCOMQVXFilter::CreateFilterPacket() const {
    std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(cmd::kFilter, 0);
    if (!packet) {
        return nullptr;
    }
    packet->SetValueLow(m_band.type);
    // A band of no type carries no values.
    if (m_band.type != FT_NONE) {
        packet->SetArg(1, m_band.frequency);
        // Gain or slope takes the high half and bandwidth the low half: -1500 is 0xFA24 and 100 is
        // 0x0064, giving 0xFA240064. The cast to uint16_t is needed because braces reject the
        // conversion from a signed value.
        packet->SetArg(
            2,
            (std::uint32_t{static_cast<std::uint16_t>(m_band.gainSlope)} << 16) | m_band.bandwidth);
    }
    packet->SetOwner(PacketOwner());
    return packet;
}

std::unique_ptr<CQVXBinPacket> CCOMQVXFilter::CreateFiltselPacket() const {
    std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(cmd::kFiltSel, 0);
    if (packet) {
        // Anything other than 1 is sent as 0.
        packet->SetValueLow(m_filtsel == 1 ? 1 : 0);
    }
    return packet;
}

void CCOMQVXFilter::SetFiltsel(std::uint8_t filtsel) {
    m_filtsel = filtsel;
    m_band.enabled = filtsel != 0 ? 1 : 0;
}

void CCOMQVXFilter::SetType(std::uint8_t type) {
    m_band.type = type;
    // Only FT_NONE touches the select. Going back to a real type leaves the band out until the
    // select is put again.
    if (type == FT_NONE) {
        SetFiltsel(0);
    }
}

void CCOMQVXFilter::BandChanged(ePropertyOrd propertyOrd) {
    SetDirty(true);
    SendProperty(propertyOrd);
}
