/*
 * Implements a microphone channel whose settings live in one packed record, m_record. The table
 * kFields ties most properties to a command and a place in that record, and both directions use
 * it: a client's put is checked, written by PutField and turned into a command by
 * CreateClassPacket, while ApplyClassPacket finds the field from a received command. The ambient
 * level and the PA reference have a form of their own and are handled beside the table. The meters
 * hold a copy of the coarse gain, so the paths that change it end in GiveMetersCoarseGain. On a
 * Mork the echo canceller settings are neither stored nor sent.
 */
#include "service/objects/mic.h"

#include <cstdlib>
#include <cstring>

#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/codec/hundredths.h"
#include "service/store/byte_order.h"

namespace {

// A field of the record that one command carries as its value, by the on/off rule when
// received.
struct Field {
    ePropertyOrd propertyOrd;
    std::uint16_t command;
    // Counted in bytes from the start of sMic, which is what RecordBytes exposes.
    std::size_t offset;
    // Two-byte fields are kept in little-endian order, whatever the host uses.
    std::uint8_t width;  // 1 or 2 bytes
    // Matters for two-byte fields only; Read returns a one-byte field as unsigned in any case.
    bool isSigned = false;
    // Not on the Mork: nothing is sent, and a report goes to the filters.
    bool echoCanceller = false;
    // A report raises DataChanged even when it changes nothing.
    bool announce = false;
};

// The ambient level and the PA reference are carried in their own forms (AMBLVL, REFSEL).
const Field kFields[] = {
    {PRP_PHANTOMPOWER, cmd::kPp, offsetof(sMic, phantomPower), 1},
    {PRP_COARSEGAIN, cmd::kMline, offsetof(sMic, coarseGain), 1},
    {PRP_CHAIRMANMIC, cmd::kChairO, offsetof(sMic, chairman), 1},
    {PRP_GATERATIO, cmd::kGratio, offsetof(sMic, gateRatio), 2},
    {PRP_GATINGMODE, cmd::kGmode, offsetof(sMic, gatingMode), 2},
    {PRP_HOLDTIME, cmd::kGhold, offsetof(sMic, holdTime), 2},
    {PRP_OFFATTENUATION, cmd::kOffA, offsetof(sMic, offAttenuation), 2},
    {PRP_DECAYRATE, cmd::kDecay, offsetof(sMic, decayRate), 2},
    {PRP_ADAPTIVEAMBIENT, cmd::kAamb, offsetof(sMic, adaptiveAmbient), 1},
    {PRP_PAADAPTIVEMODE, cmd::kPaa, offsetof(sMic, paAdaptiveMode), 1},
    {PRP_GATEOVERRIDE, cmd::kGover, offsetof(sMic, gateOverride), 1},
    {PRP_SLVL, cmd::kSlvl, offsetof(sMic, slvl), 1},
    {PRP_AEC, cmd::kAec, offsetof(sMic, aec), 1, false, true},
    {PRP_NLP, cmd::kNlp, offsetof(sMic, nlp), 1, false, true},
    {PRP_NC, cmd::kNcd, offsetof(sMic, ncDepth), 1, false, true},
    {PRP_NCSEL, cmd::kNcSel, offsetof(sMic, ncSelect), 1, false, true},
    {PRP_MIXERSELECT, cmd::kGrpSel, offsetof(sMic, mixerSelect), 1, false, false, true},
    {PRP_PUSHTOTALK, cmd::kPushToTalk, offsetof(sMic, pushToTalk), 1},
    {PRP_PTTTHRESHOLD, cmd::kPttThreshold, offsetof(sMic, pttThreshold), 2, true},
};

// Gives null for a property without a row, such as PRP_AMBIENTLEVEL or PRP_PAADAPTIVEREF.
const Field* FindByOrdinal(ePropertyOrd propertyOrd) {
    for (const Field& field : kFields) {
        if (field.propertyOrd == propertyOrd) {
            return &field;
        }
    }
    return nullptr;
}

// The receiving counterpart of FindByOrdinal; null tells ApplyClassPacket that the command belongs
// to no field here.
const Field* FindByCommand(std::uint16_t command) {
    for (const Field& field : kFields) {
        if (field.command == command) {
            return &field;
        }
    }
    return nullptr;
}

std::int32_t Read(const Field& field, std::span<const std::uint8_t> record) {
    const std::uint8_t* at = record.data() + field.offset;
    if (field.width == 1) {
        return *at;
    }
    const std::uint16_t value = byte_order::LoadLe16(at);
    // The bytes alone do not show the sign: a push-to-talk threshold of -25.00 is stored as 63036,
    // and only the cast to int16_t turns it back into -2500.
    return field.isSigned ? static_cast<std::int16_t>(value) : value;
}

// The casts drop the upper bits without a check, so the value has to be in range before it gets
// here. A negative value keeps its low 16 bits, which Read restores for a signed field.
void Write(const Field& field, std::span<std::uint8_t> record, std::int32_t value) {
    std::uint8_t* at = record.data() + field.offset;
    if (field.width == 1) {
        *at = static_cast<std::uint8_t>(value);
    } else {
        byte_order::StoreLe16(at, static_cast<std::uint16_t>(value));
    }
}

// Older-format record kinds of a microphone: the Mork's, and the other models'.
constexpr int kMorkOldMicKind = 8;
constexpr int kOldMicKind = 23;

constexpr int kMinGateRatio = 0;
constexpr int kMaxGateRatio = 50;
// These limits are in the client's units, while the record holds hundredths: the longest hold
// time, 8.0, is stored as 800.
constexpr double kMinHoldTime = 0.1;
constexpr double kMaxHoldTime = 8.0;
constexpr double kMaxOffAttenuation = 60.0;
constexpr double kMinAmbientLevel = -80.0;
constexpr double kMinPttThreshold = -100.0;
constexpr int kMinNcDepth = 6;
constexpr int kMaxNcDepth = 15;
constexpr int kMaxMixerSelect = 8;

// The meter types that get_GetMeter refuses on a Mork.
bool IsEchoCancellerMeter(std::int32_t type) {
    return type == MT_ERL || type == MT_ERLE || type == MT_ERL_ERLE;
}

}  // namespace

CCOMQVXMIC::CCOMQVXMIC() : TQVXAGCChannel(grp_M) {}

CCOMQVXMIC::~CCOMQVXMIC() {
    Guard guard(*this);
    // Detach releases the filters as well; this covers a microphone that is destroyed without it.
    m_filters.Release(*this);
}

HRESULT CCOMQVXMIC::get_GetMeter(eMeterType type, IQVXMeter** value) {
    {
        // The inner block ends the guard before the base method is called. A null value skips the
        // test and is left to the base method.
        Guard guard(*this);
        if (value && IsMork() && IsEchoCancellerMeter(type)) {
            *value = nullptr;
            return Error(kErrRange, channel::text::kInvalidType);
        }
    }
    return TQVXAGCChannel::get_GetMeter(type, value);
}

// The property must have a row in kFields, because the result of the lookup is dereferenced
// untested.
std::int32_t CCOMQVXMIC::GetField(ePropertyOrd propertyOrd) {
    return Read(*FindByOrdinal(propertyOrd), RecordBytes());
}

// Needs a row in kFields, like GetField, and a value already checked by the caller. PutStored gets
// the old value, the new one and a way to write it, so the same helper also serves
// put_AmbientLevel, which has no row.
void CCOMQVXMIC::PutField(ePropertyOrd propertyOrd, std::int32_t value) {
    const Field& field = *FindByOrdinal(propertyOrd);
    PutStored(
        Read(field, RecordBytes()),
        value,
        [this, &field](std::int32_t v) { Write(field, RecordBytes(), v); },
        propertyOrd);
}

HRESULT CCOMQVXMIC::GetOnOff(ePropertyOrd propertyOrd, eOnOffToggle* value) {
    return Get(value,
               [this, propertyOrd] { return static_cast<eOnOffToggle>(GetField(propertyOrd)); });
}

HRESULT CCOMQVXMIC::PutOnOff(ePropertyOrd propertyOrd, eOnOffToggle value) {
    // One guard spans reading the current value and writing the new one, so no other guarded call
    // can change the field in between.
    Guard guard(*this);
    // The request is resolved together with the current value. An empty result means the value is
    // not accepted, and the record stays as it was.
    const std::optional<std::uint8_t> resolved =
        channel::ResolveOnOffPut(value, static_cast<std::uint8_t>(GetField(propertyOrd)));
    if (!resolved) {
        return Error(kErrRange, channel::text::kOnOffToggle);
    }
    PutField(propertyOrd, *resolved);
    return S_OK;
}

// For the switches a Mork does not have. There OFF succeeds without storing or sending anything,
// and any other value is an error. The guard is given up before PutOnOff takes its own.
HRESULT CCOMQVXMIC::PutEchoSwitch(ePropertyOrd propertyOrd, eOnOffToggle value) {
    {
        Guard guard(*this);
        if (IsMork()) {
            return value == OFF ? S_OK : Error(kErrRange, mic_text::kNoEchoCanceller);
        }
    }
    return PutOnOff(propertyOrd, value);
}

HRESULT CCOMQVXMIC::get_PhantomPower(eOnOffToggle* value) {
    return GetOnOff(PRP_PHANTOMPOWER, value);
}

HRESULT CCOMQVXMIC::put_PhantomPower(eOnOffToggle value) {
    return PutOnOff(PRP_PHANTOMPOWER, value);
}

HRESULT CCOMQVXMIC::get_CoarseGain(eCoarseGain* value) {
    return Get(value, [this] { return static_cast<eCoarseGain>(m_record.coarseGain); });
}

HRESULT CCOMQVXMIC::put_CoarseGain(eCoarseGain value) {
    Guard guard(*this);
    if (!mic_record::IsCoarseGainStep(value)) {
        return Error(kErrRange, mic_text::kCoarseGain);
    }
    PutField(PRP_COARSEGAIN, value);
    // Has to follow PutField, because the gain for the meters is read back from the record.
    GiveMetersCoarseGain();
    return S_OK;
}

HRESULT CCOMQVXMIC::get_ChairmanMic(eOnOffToggle* value) {
    return GetOnOff(PRP_CHAIRMANMIC, value);
}

HRESULT CCOMQVXMIC::put_ChairmanMic(eOnOffToggle value) {
    return PutOnOff(PRP_CHAIRMANMIC, value);
}

HRESULT CCOMQVXMIC::get_GateRatio(int* value) {
    return Get(value, [this] { return static_cast<int>(m_record.gateRatio); });
}

HRESULT CCOMQVXMIC::put_GateRatio(int value) {
    Guard guard(*this);
    // An empty result means the value passed; otherwise it describes the error that RangeFailure
    // returns to the client. The other numeric puts use the same pattern.
    if (std::optional<RangeError> error = CheckRange(value, kMinGateRatio, kMaxGateRatio)) {
        return RangeFailure(*error);
    }
    PutField(PRP_GATERATIO, value);
    return S_OK;
}

HRESULT CCOMQVXMIC::get_GatingMode(eAutoManual* value) {
    return Get(value, [this] { return static_cast<eAutoManual>(m_record.gatingMode); });
}

HRESULT CCOMQVXMIC::put_GatingMode(eAutoManual value) {
    Guard guard(*this);
    // A client can pass any integer as the enum, so the value is tested before it reaches the
    // record.
    if (value < AM_AUTO || value > AM_OFF) {
        return Error(kErrRange, mic_text::kGatingMode);
    }
    PutField(PRP_GATINGMODE, value);
    return S_OK;
}

HRESULT CCOMQVXMIC::get_HoldTime(double* value) {
    // Dividing by 100.0 keeps the fraction: a stored 50 is shown as 0.5.
    return Get(value, [this] { return m_record.holdTime / 100.0; });
}

HRESULT CCOMQVXMIC::put_HoldTime(double value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeReal(value, kMinHoldTime, kMaxHoldTime)) {
        return RangeFailure(*error);
    }
    // Stored as hundredths, so 0.5 becomes 50.
    PutField(PRP_HOLDTIME, ToHundredths(value));
    return S_OK;
}

HRESULT CCOMQVXMIC::get_OffAttenuation(double* value) {
    return Get(value, [this] { return m_record.offAttenuation / 100.0; });
}

HRESULT CCOMQVXMIC::put_OffAttenuation(double value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeReal(value, 0.0, kMaxOffAttenuation)) {
        return RangeFailure(*error);
    }
    // An attenuation of 12.5 is stored as 1250, and get_OffAttenuation divides it back.
    PutField(PRP_OFFATTENUATION, ToHundredths(value));
    return S_OK;
}

HRESULT CCOMQVXMIC::get_DecayRate(eRate* value) {
    return Get(value, [this] { return static_cast<eRate>(m_record.decayRate); });
}

HRESULT CCOMQVXMIC::put_DecayRate(eRate value) {
    Guard guard(*this);
    if (value < RATE_SLOW || value > RATE_FAST) {
        return Error(kErrRange, mic_text::kDecayRate);
    }
    PutField(PRP_DECAYRATE, value);
    return S_OK;
}

HRESULT CCOMQVXMIC::get_AdaptiveAmbient(eOnOffToggle* value) {
    return GetOnOff(PRP_ADAPTIVEAMBIENT, value);
}

HRESULT CCOMQVXMIC::put_AdaptiveAmbient(eOnOffToggle value) {
    return PutOnOff(PRP_ADAPTIVEAMBIENT, value);
}

HRESULT CCOMQVXMIC::get_AmbientLevel(double* value) {
    // The record holds the level without its sign, so 4500 is shown as -45.0. The unsigned field
    // is promoted to int before the minus is applied.
    return Get(value, [this] { return -m_record.ambientLevel / 100.0; });
}

HRESULT CCOMQVXMIC::put_AmbientLevel(double value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeReal(value, kMinAmbientLevel, 0.0)) {
        return RangeFailure(*error);
    }
    // The sign is turned before the conversion: -45.0 is stored as 4500. The range check above
    // allows no positive level, so the unsigned field never gets a negative number.
    PutStored(
        m_record.ambientLevel,
        static_cast<std::uint16_t>(ToHundredths(-value)),
        [this](std::uint16_t v) { m_record.ambientLevel = v; },
        PRP_AMBIENTLEVEL);
    return S_OK;
}

HRESULT CCOMQVXMIC::get_PAAdaptiveMode(eOnOffToggle* value) {
    return GetOnOff(PRP_PAADAPTIVEMODE, value);
}

HRESULT CCOMQVXMIC::put_PAAdaptiveMode(eOnOffToggle value) {
    return PutOnOff(PRP_PAADAPTIVEMODE, value);
}

HRESULT CCOMQVXMIC::get_PAAdaptiveRefChannel(short* value) {
    return Get(value, [this] { return static_cast<short>(m_record.paRefChannel); });
}

HRESULT CCOMQVXMIC::put_PAAdaptiveRefChannel(short value) {
    Guard guard(*this);
    // Any channel some reference group allows; the pair is completed by the group put.
    if (std::optional<RangeError> error =
            CheckRange(value, 1, mic_record::MaxAnyReferenceChannel(DeviceType()))) {
        return RangeFailure(*error);
    }
    // The group stays as stored; PutReference always takes the whole pair.
    PutReference(value, m_record.paRefGroup);
    return S_OK;
}

HRESULT CCOMQVXMIC::get_PAAdaptiveRefGroup(eGroup* value) {
    return Get(value, [this] {
        // The expansion-bus reference is kept as group 6 and shown as 8.
        const std::int32_t group = m_record.paRefGroup;
        // The reverse of the mapping in PAAdaptiveRef.
        return static_cast<eGroup>(group == grp_E ? std::int32_t{grp_A} : group);
    });
}

HRESULT CCOMQVXMIC::put_PAAdaptiveRefGroup(eGroup value) {
    Guard guard(*this);
    // A highest channel of 0 means that the group cannot serve as a reference on this device type.
    if (mic_record::MaxReferenceChannel(DeviceType(), value) == 0) {
        return Error(kErrRange, mic_text::kReferenceGroup);
    }
    PutReference(m_record.paRefChannel, value);
    return S_OK;
}

HRESULT CCOMQVXMIC::PAAdaptiveRef(short channel, eGroup group) {
    Guard guard(*this);
    // Clients name the expansion bus grp_A, while the record and the command use grp_E, so the
    // mapping comes before the lookup of the highest channel.
    const std::int32_t stored = group == grp_A ? grp_E : group;
    const int highest = mic_record::MaxReferenceChannel(DeviceType(), stored);
    if (highest == 0) {
        return Error(kErrRange, mic_text::kReferenceGroup);
    }
    // The group is checked first because it decides the channel range. Both checks come before
    // PutReference, so a refused call changes neither half of the pair.
    if (std::optional<RangeError> error = CheckRange(channel, 1, highest)) {
        return RangeFailure(*error);
    }
    PutReference(channel, stored);
    return S_OK;
}

// Both halves are written before the one send, since the packet is built from the record and
// carries channel and group together. An unchanged pair neither marks the object dirty nor sends a
// command.
void CCOMQVXMIC::PutReference(std::int32_t channel, std::int32_t group) {
    if (channel == m_record.paRefChannel && group == m_record.paRefGroup) {
        return;
    }
    m_record.paRefChannel = static_cast<std::uint8_t>(channel);
    m_record.paRefGroup = static_cast<std::uint8_t>(group);
    SetDirty(true);
    SendProperty(PRP_PAADAPTIVEREF);
}

HRESULT CCOMQVXMIC::get_GateOverride(eOnOffToggle* value) {
    return GetOnOff(PRP_GATEOVERRIDE, value);
}

HRESULT CCOMQVXMIC::put_GateOverride(eOnOffToggle value) {
    return PutOnOff(PRP_GATEOVERRIDE, value);
}

HRESULT CCOMQVXMIC::get_MixerSelect(short* value) {
    return Get(value, [this] { return static_cast<short>(m_record.mixerSelect); });
}

HRESULT CCOMQVXMIC::put_MixerSelect(short value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRange(value, 1, kMaxMixerSelect)) {
        return RangeFailure(*error);
    }
    PutField(PRP_MIXERSELECT, value);
    return S_OK;
}

HRESULT CCOMQVXMIC::get_GetFilter(int node, IQVXFilter** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    Guard guard(*this);
    CCOMQVXFilter* filter = m_filters.Find(node);
    // An unknown node is a range error, and the client's pointer has already been set to null.
    if (filter == nullptr) {
        return Error(kErrRange, mic_text::kBadNode);
    }
    // The client gets a reference of its own, taken while the guard still protects the filter
    // list.
    filter->AddRef();
    *value = filter;
    return S_OK;
}

HRESULT CCOMQVXMIC::get_NumFilters(short* value) {
    return Get(value, [this] { return static_cast<short>(m_filters.Count()); });
}

HRESULT CCOMQVXMIC::get_SLVL(eOnOffToggle* value) {
    return GetOnOff(PRP_SLVL, value);
}

HRESULT CCOMQVXMIC::put_SLVL(eOnOffToggle value) {
    return PutOnOff(PRP_SLVL, value);
}

HRESULT CCOMQVXMIC::get_AEC(eOnOffToggle* value) {
    return GetOnOff(PRP_AEC, value);
}

HRESULT CCOMQVXMIC::put_AEC(eOnOffToggle value) {
    return PutEchoSwitch(PRP_AEC, value);
}

HRESULT CCOMQVXMIC::get_NLP(eNLPType* value) {
    return Get(value, [this] { return static_cast<eNLPType>(m_record.nlp); });
}

HRESULT CCOMQVXMIC::put_NLP(eNLPType value) {
    Guard guard(*this);
    if (IsMork()) {
        // A Mork accepts NLP_OFF as a request that changes nothing; any other value is an error.
        return value == NLP_OFF ? S_OK : Error(kErrRange, mic_text::kNlpOff);
    }
    if (std::optional<RangeError> error = CheckRange(value, NLP_OFF, NLP_AGGRESSIVE)) {
        return RangeFailure(*error);
    }
    PutField(PRP_NLP, value);
    return S_OK;
}

HRESULT CCOMQVXMIC::get_NC(short* value) {
    return Get(value, [this] { return static_cast<short>(m_record.ncDepth); });
}

HRESULT CCOMQVXMIC::put_NC(short value) {
    Guard guard(*this);
    // The Mork keeps its depth: only the smallest passes, and changes nothing.
    const int highest = IsMork() ? kMinNcDepth : kMaxNcDepth;
    // On a Mork both limits are 6, elsewhere the range is 6 to 15.
    if (std::optional<RangeError> error = CheckRange(value, kMinNcDepth, highest)) {
        return RangeFailure(*error);
    }
    if (!IsMork()) {
        PutField(PRP_NC, value);
    }
    return S_OK;
}

HRESULT CCOMQVXMIC::get_NCSel(eOnOffToggle* value) {
    return GetOnOff(PRP_NCSEL, value);
}

HRESULT CCOMQVXMIC::put_NCSel(eOnOffToggle value) {
    return PutEchoSwitch(PRP_NCSEL, value);
}

HRESULT CCOMQVXMIC::get_PushToTalk(eOnOffToggle* value) {
    return GetOnOff(PRP_PUSHTOTALK, value);
}

HRESULT CCOMQVXMIC::put_PushToTalk(eOnOffToggle value) {
    return PutOnOff(PRP_PUSHTOTALK, value);
}

HRESULT CCOMQVXMIC::get_PushToTalkThreshold(double* value) {
    return Get(value, [this] { return m_record.pttThreshold / 100.0; });
}

HRESULT CCOMQVXMIC::put_PushToTalkThreshold(double value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRangeReal(value, kMinPttThreshold, 0.0)) {
        return RangeFailure(*error);
    }
    // The threshold is stored with its sign, unlike the ambient level. The lowest value, -100.0,
    // becomes -10000, which fits the signed 16-bit field.
    PutField(PRP_PTTTHRESHOLD, ToHundredths(value));
    return S_OK;
}

bool CCOMQVXMIC::CanPaste(int level, eObjectType /*tag*/) {
    // Only a microphone copied on a unit of the same model.
    return CQVXBaseObj::CanPaste(level, GetUnitModel());
}

void CCOMQVXMIC::Paste(int level, bool withChildren, eObjectType tag, bool send) {
    // A refused paste returns before the push flag or the record is touched.
    if (!CanPaste(level, tag)) {
        return;
    }
    // Set before the base call, because SetQuality does not pass a quality on to the filters while
    // this flag is set.
    SetPushOnConnect(true);
    TQVXAGCChannel::Paste(level, withChildren, tag, send);
    // The paste may have brought another coarse gain, and the meters keep their own copy of it.
    GiveMetersCoarseGain();
}

void CCOMQVXMIC::LoadFromStore(int level,
                               bool withChildren,
                               mem::CMemObjCollection* store,
                               bool convert,
                               bool suppressDataChanged) {
    // Same order as in Paste: the flag first, then the base call, then the gain for the meters.
    SetPushOnConnect(true);
    TQVXAGCChannel::LoadFromStore(level, withChildren, store, convert, suppressDataChanged);
    GiveMetersCoarseGain();
}

void CCOMQVXMIC::SetQuality(eQuality quality) {
    TQVXAGCChannel::SetQuality(quality);
    // While a push on connect is pending, the filters keep their quality and only the channel
    // takes the new one.
    if (!GetPushOnConnect()) {
        m_filters.SetQuality(quality);
    }
}

// The base class goes first, so the gain given out at the end is the one the record holds after
// the change.
void CCOMQVXMIC::SetVariant(eObjectType unitModel) {
    TQVXAGCChannel::SetVariant(unitModel);
    m_filters.SetVariant(unitModel);
    GiveMetersCoarseGain();
}

void CCOMQVXMIC::InitializeObject() {
    TQVXAGCChannel::InitializeObject();
    // The filters are created on a channel whose base part is already set up.
    m_filters.Create(*this);
}

void CCOMQVXMIC::Detach() {
    // Undone in the reverse order of InitializeObject: the filters go while the base part is still
    // attached.
    m_filters.Release(*this);
    TQVXAGCChannel::Detach();
}

int CCOMQVXMIC::GetOldFormatKind() {
    return IsMork() ? kMorkOldMicKind : kOldMicKind;
}

void CCOMQVXMIC::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXMIC;
}

void CCOMQVXMIC::InitRecord(std::int32_t number, std::uint8_t deviceType) {
    InitMicRecord(m_record, number, deviceType);
}

bool CCOMQVXMIC::IsValidRecord(std::span<const std::uint8_t> record) {
    const std::optional<sMic> mic = record::CopyOf<sMic>(record);
    // A record that cannot be copied into an sMic is invalid; otherwise its values are judged by
    // the rules of this device type.
    return mic && IsValidMicRecord(*mic, DeviceType());
}

void CCOMQVXMIC::SwapRecord(std::span<std::uint8_t> record) {
    record::Swap(mic_record::kLayout, record);
}

// Builds the command that sends a property's stored value. The AGC properties are tried first,
// then the two special forms, then the table. Null means that there is nothing to send.
std::unique_ptr<CQVXBinPacket> CCOMQVXMIC::CreateClassPacket(ePropertyOrd propertyOrd) {
    if (std::unique_ptr<CQVXBinPacket> packet = agc::CreatePacket(propertyOrd, AGC())) {
        return packet;
    }
    switch (propertyOrd) {
        case PRP_AMBIENTLEVEL:
            // Puts back the sign that the record leaves out: a stored 4500 is sent as -4500.
            return CreateValueSetPacket(cmd::kAmbLvl, -std::int32_t{m_record.ambientLevel});
        case PRP_PAADAPTIVEREF:
            // The group goes into the high byte and the channel into the low one: group 6 with
            // channel 3 gives 0x0603.
            return CreateValueSetPacket(cmd::kRefSel,
                                        (m_record.paRefGroup << 8) | m_record.paRefChannel);
        default:
            break;
    }
    const Field* field = FindByOrdinal(propertyOrd);
    if (field == nullptr || (field->echoCanceller && IsMork())) {
        return nullptr;
    }
    // The value goes out as stored, so a hold time of 0.5 is sent as 50.
    return CreateValueSetPacket(field->command, Read(*field, RecordBytes()));
}

// The reverse of CreateClassPacket, in the same order: AGC, special forms, table. It updates the
// record and returns what changed, so that the caller can act on it.
channel::Received CCOMQVXMIC::ApplyClassPacket(CQVXBinPacket& packet) {
    channel::Received received = agc::ApplyPacket(packet, AGC());
    if (received.handled) {
        return received;
    }
    received.handled = true;
    switch (packet.GetCommand()) {
        case cmd::kAmbLvl: {
            // Drops the sign to match the stored form; -4500 is kept as 4500.
            const auto level = static_cast<std::uint16_t>(std::abs(packet.GetValue()));
            // Compared before the record is overwritten, as afterwards the two would be equal.
            received.changed = level != m_record.ambientLevel;
            received.propertyOrd = PRP_AMBIENTLEVEL;
            m_record.ambientLevel = level;
            return received;
        }
        case cmd::kRefSel: {
            // Takes apart the pair that CreateClassPacket packs into one value.
            const auto group = static_cast<std::uint8_t>(packet.GetValueHigh());
            const auto channel = static_cast<std::uint8_t>(packet.GetValue() & 0xFF);
            received.changed = group != m_record.paRefGroup || channel != m_record.paRefChannel;
            received.propertyOrd = PRP_PAADAPTIVEREF;
            // A report of the reference is announced even when the pair stays the same.
            received.announce = true;
            m_record.paRefGroup = group;
            m_record.paRefChannel = channel;
            return received;
        }
        default:
            break;
    }
    const Field* field = FindByCommand(packet.GetCommand());
    if (field == nullptr || (field->echoCanceller && IsMork())) {
        // Returns a fresh result instead of the one already marked as handled. Echo canceller
        // commands on a Mork also end here.
        return {};
    }
    if (field->width == 1) {
        // The helper works on a local copy, and Write puts the outcome back into the record.
        auto value = static_cast<std::uint8_t>(Read(*field, RecordBytes()));
        received = channel::ApplyOnOffByte(packet, value, field->propertyOrd);
        Write(*field, RecordBytes(), value);
    } else {
        // Signed and unsigned fields share this path: the cast keeps the 16 bits, and Write stores
        // the same 16 bits again.
        auto value = static_cast<std::int16_t>(Read(*field, RecordBytes()));
        received.changed = ApplyOnOffArgShort(packet, -1, value).changed;
        received.propertyOrd = field->propertyOrd;
        Write(*field, RecordBytes(), value);
    }
    received.announce = field->announce;
    if (field->propertyOrd == PRP_COARSEGAIN) {
        // A gain reported by the device has to reach the meters just as one put by a client does.
        GiveMetersCoarseGain();
    }
    return received;
}

bool CCOMQVXMIC::NamesChannel(eGroup group, std::int32_t channel, bool query) {
    // A query follows the wider rules of GroupsMatch, while any other packet must carry exactly
    // grp_I or grp_M. In both cases the channel number has to be equal.
    const bool named = query ? GroupsMatch(group, grp_M) : (group == grp_I || group == grp_M);
    return named && channel == GetNumber();
}

void CCOMQVXMIC::AppendRecordExtras(std::vector<std::uint8_t>& wire) {
    // The bands go behind the bytes already in wire; ReceiveRecordExtras expects them right after
    // the record.
    m_filters.AppendBands(wire);
}

void CCOMQVXMIC::ReceiveRecordExtras(const std::vector<std::uint8_t>& data) {
    // Reads the gain from m_record, so the received record must already be in place.
    GiveMetersCoarseGain();
    // The bands start where the record ends, at byte sizeof(sMic).
    m_filters.LoadBands(data, sizeof(sMic));
}

// Copies the record's gain to the meters that exist. A meter raises its event only when the value
// differs, so calling this again with the same gain is silent.
void CCOMQVXMIC::GiveMetersCoarseGain() {
    const auto gain = static_cast<eCoarseGain>(m_record.coarseGain);
    // Slots are numbered from 1, hence the test with <=.
    for (std::size_t slot = 1; slot <= kMeterTypes.size(); ++slot) {
        if (com::ComPtr<CCOMQVXMeter> meter = GetMeterOfSlot(slot)) {
            meter->SetCoarseGain(gain);
        }
    }
}
