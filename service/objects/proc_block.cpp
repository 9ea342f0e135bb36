/*
 * Turns property calls on a processing block into record changes and command packets, and turns
 * received packets back into record changes. A ranged put checks its value, converts it to the
 * record's form and hands PutStored the old value, the new value, a setter and a property ordinal.
 * CreateClassPacket maps such an ordinal to a packet filled from the record, and ApplyClassPacket
 * goes the other way and reports which properties changed. The filter bank is created in
 * InitializeObject, takes model changes from the block, adds its bands after the record on the
 * wire, and is released before the base class detaches.
 */
#include "service/objects/proc_block.h"

#include <cstring>

#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/codec/hundredths.h"

namespace {

// Delays are stored in hundredths of a millisecond, so this limit is 25000 in the record.
constexpr double kMaxDelayMs = 250.0;
// This limit is 50000 in the record, which fits the unsigned 16-bit field but would not fit a
// signed one.
constexpr double kMaxMorkDelayMs = 500.0;
constexpr int kMaxCompGroup = 4;
constexpr double kMaxCompGainDb = 20.0;
constexpr int kMinThreshold = -60;
constexpr int kMaxThreshold = 20;
constexpr int kMinRatio = 1;
constexpr int kMaxRatio = 20;
constexpr double kMaxAttackMs = 100.0;
// A release below 100 ms is one the record cannot hold.
constexpr int kMinRelease = 100;
constexpr int kMaxRelease = 2000;

}  // namespace

CCOMQVXProcBlock::CCOMQVXProcBlock() : TQVXChannel(grp_P) {}

// The guard is a local of the body, so it is gone before the members are destroyed. If Detach has
// already run, this is a second Release of the same bank.
CCOMQVXProcBlock::~CCOMQVXProcBlock() {
    Guard guard(*this);
    m_filters.Release(*this);
}

HRESULT CCOMQVXProcBlock::get_UnitDistance(double* value) {
    return Get(value, [this] { return m_unitDistance; });
}

HRESULT CCOMQVXProcBlock::put_UnitDistance(double value) {
    Guard guard(*this);
    m_unitDistance = value;
    return S_OK;
}

HRESULT CCOMQVXProcBlock::get_Temperature(double* value) {
    return Get(value, [this] { return m_temperature; });
}

HRESULT CCOMQVXProcBlock::put_Temperature(double value) {
    Guard guard(*this);
    m_temperature = value;
    return S_OK;
}

HRESULT CCOMQVXProcBlock::get_Delay(double* value) {
    // Dividing by 100.0 keeps the fraction: a stored 1250 reads as 12.5.
    return Get(value, [this] { return m_record.delay / 100.0; });
}

HRESULT CCOMQVXProcBlock::put_Delay(double value) {
    Guard guard(*this);
    // The limit follows the unit model at the time of the call: 300.0 is accepted for a Mork unit
    // and refused for the others, with the record left as it was.
    const double highest = GetUnitModel() == ID_DovranceMorkUnit ? kMaxMorkDelayMs : kMaxDelayMs;
    if (std::optional<RangeError> error = CheckRangeReal(value, 0.0, highest)) {
        return RangeFailure(*error);
    }
    PutStored(
        m_record.delay,
        static_cast<std::uint16_t>(ToHundredths(value)),
        [this](std::uint16_t v) { m_record.delay = v; },
        PRP_DELAY);
    return S_OK;
}

// Serves both on/off properties. The field comes in by reference and is first read under the
// guard, because the current value takes part in resolving the request. When nothing can be
// resolved, the field keeps its value and the caller gets a range error.
HRESULT CCOMQVXProcBlock::PutSwitch(std::uint8_t& field,
                                    eOnOffToggle value,
                                    ePropertyOrd propertyOrd) {
    Guard guard(*this);
    const std::optional<std::uint8_t> resolved = channel::ResolveOnOffPut(value, field);
    if (!resolved) {
        return Error(kErrRange, channel::text::kOnOffToggle);
    }
    PutStored(
        field, *resolved, [&field](std::uint8_t v) { field = v; }, propertyOrd);
    return S_OK;
}

HRESULT CCOMQVXProcBlock::get_CompSelect(eOnOffToggle* value) {
    return Get(value, [this] { return static_cast<eOnOffToggle>(m_record.compressor.select); });
}

HRESULT CCOMQVXProcBlock::put_CompSelect(eOnOffToggle value) {
    return PutSwitch(m_record.compressor.select, value, PRP_COMPSELECT);
}

HRESULT CCOMQVXProcBlock::get_CompGroup(short* value) {
    return Get(value, [this] { return static_cast<short>(m_record.compressor.group); });
}

HRESULT CCOMQVXProcBlock::put_CompGroup(short value) {
    Guard guard(*this);
    // The check must come before the cast to a byte: 256 would be cut to 0, which is a valid
    // group.
    if (std::optional<RangeError> error = CheckRange(value, 0, kMaxCompGroup)) {
        return RangeFailure(*error);
    }
    PutStored(
        m_record.compressor.group,
        static_cast<std::uint8_t>(value),
        [this](std::uint8_t v) { m_record.compressor.group = v; },
        PRP_COMPGROUP);
    return S_OK;
}

HRESULT CCOMQVXProcBlock::get_CompGain(double* value) {
    return Get(value, [this] { return m_record.compressor.gain / 100.0; });
}

HRESULT CCOMQVXProcBlock::put_CompGain(double value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeReal(value, 0.0, kMaxCompGainDb)) {
        return RangeFailure(*error);
    }
    // A gain of 6.5 is stored as 650, and the highest gain of 20.0 as 2000.
    PutStored(
        m_record.compressor.gain,
        static_cast<std::uint16_t>(ToHundredths(value)),
        [this](std::uint16_t v) { m_record.compressor.gain = v; },
        PRP_COMPGAIN);
    return S_OK;
}

HRESULT CCOMQVXProcBlock::get_Threshold(short* value) {
    return Get(value, [this] { return static_cast<short>(m_record.compressor.threshold); });
}

HRESULT CCOMQVXProcBlock::put_Threshold(short value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRange(value, kMinThreshold, kMaxThreshold)) {
        return RangeFailure(*error);
    }
    // The range -60 to 20 fits a signed byte, so the cast loses nothing.
    PutStored(
        m_record.compressor.threshold,
        static_cast<std::int8_t>(value),
        [this](std::int8_t v) { m_record.compressor.threshold = v; },
        PRP_THRESHOLD);
    return S_OK;
}

HRESULT CCOMQVXProcBlock::get_Ratio(short* value) {
    return Get(value, [this] { return static_cast<short>(m_record.compressor.ratio); });
}

HRESULT CCOMQVXProcBlock::put_Ratio(short value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRange(value, kMinRatio, kMaxRatio)) {
        return RangeFailure(*error);
    }
    PutStored(
        m_record.compressor.ratio,
        static_cast<std::uint8_t>(value),
        [this](std::uint8_t v) { m_record.compressor.ratio = v; },
        PRP_RATIO);
    return S_OK;
}

HRESULT CCOMQVXProcBlock::get_Attack(double* value) {
    return Get(value, [this] { return m_record.compressor.attack / 100.0; });
}

HRESULT CCOMQVXProcBlock::put_Attack(double value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeReal(value, 0.0, kMaxAttackMs)) {
        return RangeFailure(*error);
    }
    PutStored(
        m_record.compressor.attack,
        static_cast<std::uint16_t>(ToHundredths(value)),
        [this](std::uint16_t v) { m_record.compressor.attack = v; },
        PRP_ATTACK);
    return S_OK;
}

HRESULT CCOMQVXProcBlock::get_Release(short* value) {
    return Get(value, [this] { return static_cast<short>(m_record.compressor.release); });
}

HRESULT CCOMQVXProcBlock::put_Release(short value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRange(value, kMinRelease, kMaxRelease)) {
        return RangeFailure(*error);
    }
    // Release is stored in the client's own unit, unlike attack, which is scaled: a release of 200
    // stays 200, while an attack of 5.0 becomes 500.
    PutStored(
        m_record.compressor.release,
        static_cast<std::uint16_t>(value),
        [this](std::uint16_t v) { m_record.compressor.release = v; },
        PRP_RELEASE);
    return S_OK;
}

// Hands out a filter together with a reference that the caller must release. The result is cleared
// before the lookup, so a bad node gives a null pointer as well as the error, and the reference is
// added while the guard is still held.
HRESULT CCOMQVXProcBlock::get_GetFilter(int node, IQVXFilter** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    Guard guard(*this);
    CCOMQVXFilter* filter = m_filters.Find(node);
    if (filter == nullptr) {
        return Error(kErrRange, proc_block_text::kBadNode);
    }
    filter->AddRef();
    *value = filter;
    return S_OK;
}

HRESULT CCOMQVXProcBlock::get_DelayUnits(eDelayUnits* value) {
    return Get(value, [this] { return static_cast<eDelayUnits>(m_delayUnits); });
}

HRESULT CCOMQVXProcBlock::put_DelayUnits(eDelayUnits value) {
    Guard guard(*this);
    // Storing the unit already in use does not mark the block dirty. A real change only sets the
    // flag, as no packet carries this value.
    if (value != m_delayUnits) {
        m_delayUnits = static_cast<std::uint16_t>(value);
        SetDirty(true);
    }
    return S_OK;
}

HRESULT CCOMQVXProcBlock::get_DelaySelect(eOnOffToggle* value) {
    return Get(value, [this] { return static_cast<eOnOffToggle>(m_record.delaySelect); });
}

HRESULT CCOMQVXProcBlock::put_DelaySelect(eOnOffToggle value) {
    return PutSwitch(m_record.delaySelect, value, PRP_DELAYSELECT);
}

HRESULT CCOMQVXProcBlock::get_NumFilters(short* value) {
    return Get(value, [this] { return static_cast<short>(m_filters.Count()); });
}

void CCOMQVXProcBlock::SetDefaults() {
    TQVXChannel::SetDefaults();
    // Only the client values are reset here; this body does not touch the record.
    m_unitDistance = kDefaultUnitDistance;
    m_delayUnits = DLY_FEET;
    m_temperature = kDefaultTemperature;
}

void CCOMQVXProcBlock::Paste(int level, bool withChildren, eObjectType tag, bool send) {
    // The flag goes up before the base call, so whatever the paste sets off already sees it. While
    // it is set, SetQuality does not reach the filters.
    SetPushOnConnect(true);
    TQVXChannel::Paste(level, withChildren, tag, send);
}

void CCOMQVXProcBlock::LoadFromStore(int level,
                                     bool withChildren,
                                     mem::CMemObjCollection* store,
                                     bool convert,
                                     bool suppressDataChanged) {
    // As in Paste, the flag must be up before the base class starts to load.
    SetPushOnConnect(true);
    TQVXChannel::LoadFromStore(level, withChildren, store, convert, suppressDataChanged);
}

void CCOMQVXProcBlock::SetQuality(eQuality quality) {
    TQVXChannel::SetQuality(quality);
    // With a push pending, the block's own quality changes but the filters keep theirs.
    if (!GetPushOnConnect()) {
        m_filters.SetQuality(quality);
    }
}

void CCOMQVXProcBlock::SetVariant(eObjectType unitModel) {
    TQVXChannel::SetVariant(unitModel);
    // The filters need the same model as the block, so each change is passed down after the base
    // class has taken it.
    m_filters.SetVariant(unitModel);
}

void CCOMQVXProcBlock::InitializeObject() {
    TQVXChannel::InitializeObject();
    // The bands are made after the base class has set up the block, because they are handed the
    // block as their owner.
    m_filters.Create(*this);
}

void CCOMQVXProcBlock::Detach() {
    // This is the reverse order of InitializeObject: the bands go while the block is still
    // attached.
    m_filters.Release(*this);
    TQVXChannel::Detach();
}

void CCOMQVXProcBlock::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXProcBlock;
}

int CCOMQVXProcBlock::Serialize(SerialDirection direction,
                                SerialTarget target,
                                std::uint8_t* buffer,
                                std::size_t size) {
    // The client's values follow the record, little-endian as every stored field.
    QVXSerialize serializer(direction, target, buffer, size);
    // The order and sizes of these four calls are the stored layout in both directions. Moving
    // one, or putting a new value between them, would make existing stores load into the wrong
    // fields; the two doubles and the unit must stay after the record.
    serializer.SerializeBlock(true, false, &m_record, sizeof(m_record));
    serializer.SerializeBlock(true, false, &m_unitDistance, sizeof(m_unitDistance));
    serializer.SerializeBlock(true, false, &m_temperature, sizeof(m_temperature));
    serializer.SerializeShortField(true, false, m_delayUnits);
    return serializer.GetCount();
}

void CCOMQVXProcBlock::InitRecord(std::int32_t number, std::uint8_t /*deviceType*/) {
    InitProcBlockRecord(m_record, number);
}

bool CCOMQVXProcBlock::IsValidRecord(std::span<const std::uint8_t> record) {
    // A span that cannot be copied into a record gives an empty optional and counts as invalid.
    // The check also depends on the unit model, so the model has to be set before a record is
    // judged.
    const std::optional<sProcBlock> block = record::CopyOf<sProcBlock>(record);
    return block && IsValidProcBlockRecord(*block, ObjectTypeToDeviceType(GetUnitModel()));
}

void CCOMQVXProcBlock::SwapRecord(std::span<std::uint8_t> record) {
    // The swap follows the layout table, so a change to the record's fields needs a matching
    // change there.
    record::Swap(proc_block_record::kLayout, record);
}

// Values are read from the record and not passed in, so the record must hold the new value before
// this runs. An ordinal without a packet of its own gives null.
std::unique_ptr<CQVXBinPacket> CCOMQVXProcBlock::CreateClassPacket(ePropertyOrd propertyOrd) {
    const sCompressor& c = m_record.compressor;
    switch (propertyOrd) {
        case PRP_DELAY:
            return CreateValueSetPacket(cmd::kDelay, m_record.delay);
        case PRP_DELAYSELECT:
            return CreateValueSetPacket(cmd::kDelaySel, m_record.delaySelect);
        case PRP_COMPGROUP:
            return CreateValueSetPacket(cmd::kCgroup, c.group);
        case PRP_COMPSELECT:
            return CreateValueSetPacket(cmd::kCompSel, c.select);
        // These five properties share one packet, so a change to one of them sends the current
        // values of all five.
        case PRP_COMPGAIN:
        case PRP_THRESHOLD:
        case PRP_RATIO:
        case PRP_ATTACK:
        case PRP_RELEASE: {
            // The cast to an unsigned byte keeps the sign of the threshold out of the higher bits:
            // -20 becomes 0xEC, and with a ratio of 4 the value is 0xEC04.
            std::unique_ptr<CQVXBinPacket> packet = CreateValueSetPacket(
                cmd::kCompress, (static_cast<std::uint8_t>(c.threshold) << 8) | c.ratio);
            if (packet) {
                // Attack is widened before the shift so that its top bit cannot overflow a signed
                // int. An attack of 500 and a release of 200 give 0x01F400C8.
                packet->SetArg(1, (std::uint32_t{c.attack} << 16) | c.release);
                packet->SetArg(2, c.gain);
            }
            return packet;
        }
        default:
            return nullptr;
    }
}

// Unpacks what CreateClassPacket packs for the compressor, so the two must change together. The
// whole record part is written first and compared afterwards.
channel::Received CCOMQVXProcBlock::ApplyCompress(const CQVXBinPacket& packet) {
    const auto value = static_cast<std::uint16_t>(packet.GetValue());
    const std::uint32_t word1 = packet.GetArg(1);
    // This has to be a copy, as the reference below writes straight into the record.
    const sCompressor before = m_record.compressor;
    sCompressor& c = m_record.compressor;
    // The cast back to a signed byte restores the sign: 0xEC04 gives 0xEC, which is -20, and
    // leaves 4 for the ratio.
    c.threshold = static_cast<std::int8_t>(value >> 8);
    c.ratio = static_cast<std::uint8_t>(value & 0xFF);
    c.attack = static_cast<std::uint16_t>(word1 >> 16);
    c.release = static_cast<std::uint16_t>(word1 & 0xFFFF);
    c.gain = static_cast<std::uint16_t>(packet.GetArg(2) & 0xFFFF);
    // One event per changed field, in the order a compressor page reads them.
    std::vector<ePropertyOrd> changed;
    const std::pair<bool, ePropertyOrd> fields[] = {
        {c.threshold != before.threshold, PRP_THRESHOLD},
        {c.ratio != before.ratio, PRP_RATIO},
        {c.attack != before.attack, PRP_ATTACK},
        {c.release != before.release, PRP_RELEASE},
        {c.gain != before.gain, PRP_COMPGAIN},
    };
    for (const auto& [differs, propertyOrd] : fields) {
        if (differs) {
            changed.push_back(propertyOrd);
        }
    }
    // A packet that repeats the values already held gives an empty list, so it raises no change.
    return channel::ChangedFields(changed);
}

channel::Received CCOMQVXProcBlock::ApplyClassPacket(CQVXBinPacket& packet) {
    sCompressor& c = m_record.compressor;
    switch (packet.GetCommand()) {
        case cmd::kCompress:
            return ApplyCompress(packet);
        case cmd::kCgroup:
            return channel::ApplyOnOffByte(packet, c.group, PRP_COMPGROUP);
        case cmd::kCompSel:
            return channel::ApplyOnOffByte(packet, c.select, PRP_COMPSELECT);
        case cmd::kDelaySel:
            return channel::ApplyOnOffByte(packet, m_record.delaySelect, PRP_DELAYSELECT);
        case cmd::kDelay: {
            // The helper works on a signed short, so the delay passes through a signed copy. A
            // stored 50000 becomes -15536 here and turns back into 50000 in the cast below, so
            // long delays survive.
            auto delay = static_cast<std::int16_t>(m_record.delay);
            channel::Received received;
            // The packet counts as handled even when the delay stays the same; only the changed
            // flag depends on the helper.
            received.handled = true;
            received.changed = ApplyOnOffArgShort(packet, -1, delay).changed;
            received.propertyOrd = PRP_DELAY;
            m_record.delay = static_cast<std::uint16_t>(delay);
            return received;
        }
        default:
            return {};
    }
}

void CCOMQVXProcBlock::AppendRecordExtras(std::vector<std::uint8_t>& wire) {
    // The bands are appended to the wire bytes, and ReceiveRecordExtras relies on them starting
    // right after the record.
    m_filters.AppendBands(wire);
}

void CCOMQVXProcBlock::ReceiveRecordExtras(const std::vector<std::uint8_t>& data) {
    // The offset skips the record at the front of the data, so the bank reads its bands from the
    // first byte behind it.
    m_filters.LoadBands(data, sizeof(sProcBlock));
}
