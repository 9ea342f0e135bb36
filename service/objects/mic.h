#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "service/objects/agc_channel.h"
#include "service/objects/filter_bank.h"
#include "service/records/mic_record.h"

// Texts of the microphone input.
namespace mic_text {
inline constexpr std::u16string_view kGatingMode = u"Value must be between AUTO(1) and OFF(3).";
inline constexpr std::u16string_view kDecayRate = u"Value must be between SLOW(1) and FAST(3).";
inline constexpr std::u16string_view kNoEchoCanceller = u"Value must be between OFF(0).";
inline constexpr std::u16string_view kNlpOff = u"Value must be equal to OFF(0).";
inline constexpr std::u16string_view kBadNode = u"Node must be 1-n.";
inline constexpr std::u16string_view kCoarseGain =
    u"Value must be 0, 7, 14, 21, 28, 35, 41, 50 or 56.";
inline constexpr std::u16string_view kReferenceGroup = u"Invalid reference group.";
inline constexpr std::u16string_view kInvalidRecord = u"Invalid MIC object";
}  // namespace mic_text

// A microphone input of a unit (kwQVXMIC, object type 16, group M): the line input's channel
// with gating, echo and noise cancelling, push to talk, phantom power, coarse gain and the PA
// adaptive reference, thirteen meters and four filter bands (children at index level 2, index
// 31 + node). Each unit makes one per microphone of its model, numbered from 1; a client may
// make one on its own (a unit of type 51 is assumed).
class CCOMQVXMIC final : public TQVXAGCChannel<CCOMQVXMIC, IQVXMIC, CLSID_kwQVXMIC> {
  public:
    static constexpr std::u16string_view kTypeName = u"Mic/Line Input";

    CCOMQVXMIC();
    ~CCOMQVXMIC() override;

    // The record, for tests and the unit's checks (under the tree lock).
    const sMic& GetRecord() const { return m_record; }

    // The filter of a node (1 to 4); null otherwise.
    CCOMQVXFilter* FindFilter(std::int32_t node) const { return m_filters.Find(node); }

    // IQVXChannel: the Mork's microphones have no echo-canceller meters.
    HRESULT get_GetMeter(eMeterType type, IQVXMeter** value) override;

    // IQVXMIC
    HRESULT get_PhantomPower(eOnOffToggle* value) override;
    HRESULT put_PhantomPower(eOnOffToggle value) override;
    HRESULT get_CoarseGain(eCoarseGain* value) override;
    HRESULT put_CoarseGain(eCoarseGain value) override;
    HRESULT get_ChairmanMic(eOnOffToggle* value) override;
    HRESULT put_ChairmanMic(eOnOffToggle value) override;
    HRESULT get_GateRatio(int* value) override;
    HRESULT put_GateRatio(int value) override;
    HRESULT get_GatingMode(eAutoManual* value) override;
    HRESULT put_GatingMode(eAutoManual value) override;
    HRESULT get_HoldTime(double* value) override;
    HRESULT put_HoldTime(double value) override;
    HRESULT get_OffAttenuation(double* value) override;
    HRESULT put_OffAttenuation(double value) override;
    HRESULT get_DecayRate(eRate* value) override;
    HRESULT put_DecayRate(eRate value) override;
    HRESULT get_AdaptiveAmbient(eOnOffToggle* value) override;
    HRESULT put_AdaptiveAmbient(eOnOffToggle value) override;
    HRESULT get_AmbientLevel(double* value) override;
    HRESULT put_AmbientLevel(double value) override;
    HRESULT get_PAAdaptiveMode(eOnOffToggle* value) override;
    HRESULT put_PAAdaptiveMode(eOnOffToggle value) override;
    HRESULT get_PAAdaptiveRefChannel(short* value) override;
    HRESULT put_PAAdaptiveRefChannel(short value) override;
    HRESULT get_PAAdaptiveRefGroup(eGroup* value) override;
    HRESULT put_PAAdaptiveRefGroup(eGroup value) override;
    HRESULT get_GateOverride(eOnOffToggle* value) override;
    HRESULT put_GateOverride(eOnOffToggle value) override;
    HRESULT get_MixerSelect(short* value) override;
    HRESULT put_MixerSelect(short value) override;
    HRESULT get_GetFilter(int node, IQVXFilter** value) override;
    HRESULT get_NumFilters(short* value) override;
    HRESULT get_SLVL(eOnOffToggle* value) override;
    HRESULT put_SLVL(eOnOffToggle value) override;
    HRESULT get_AEC(eOnOffToggle* value) override;
    HRESULT put_AEC(eOnOffToggle value) override;
    HRESULT get_NLP(eNLPType* value) override;
    HRESULT put_NLP(eNLPType value) override;
    HRESULT get_NC(short* value) override;
    HRESULT put_NC(short value) override;
    HRESULT get_NCSel(eOnOffToggle* value) override;
    HRESULT put_NCSel(eOnOffToggle value) override;
    HRESULT get_PushToTalk(eOnOffToggle* value) override;
    HRESULT put_PushToTalk(eOnOffToggle value) override;
    HRESULT get_PushToTalkThreshold(double* value) override;
    HRESULT put_PushToTalkThreshold(double value) override;
    HRESULT PAAdaptiveRef(short channel, eGroup group) override;

    using TQVXAGCChannel::Paste;

    // CQVXBaseObj
    bool CanPaste(int level, eObjectType tag) override;
    void Paste(int level, bool withChildren, eObjectType tag, bool send) override;
    void LoadFromStore(int level,
                       bool withChildren,
                       mem::CMemObjCollection* store,
                       bool convert,
                       bool suppressDataChanged) override;
    void SetQuality(eQuality quality) override;
    void SetVariant(eObjectType unitModel) override;
    void InitializeObject() override;
    void Detach() override;
    int GetOldFormatKind() override;
    // Defined with the older-format importers.
    std::unique_ptr<CQfsBase> CreateImporter(const mem::CMemObj& record) override;
    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;

  protected:
    // A reply with value -1 is read in the older layout only when it is as long as a record.
    bool TakesOlderLayout(std::size_t size) override { return size >= sizeof(sMic); }

    std::span<std::uint8_t> RecordBytes() override { return record::AsBytes(m_record); }

    sChannelHead& Head() override { return m_record.line.head; }

    sIOSubRecord* IOSubRecord() override { return &m_record.line.io; }

    sAGCSubRecord& AGC() override { return m_record.line.agc; }

    void InitRecord(std::int32_t number, std::uint8_t deviceType) override;
    bool IsValidRecord(std::span<const std::uint8_t> record) override;
    void SwapRecord(std::span<std::uint8_t> record) override;

    std::u16string_view InvalidRecordText() override { return mic_text::kInvalidRecord; }

    std::span<const eMeterType> MeterTypes() override { return kMeterTypes; }

    std::unique_ptr<CQVXBinPacket> CreateClassPacket(ePropertyOrd propertyOrd) override;
    channel::Received ApplyClassPacket(CQVXBinPacket& packet) override;
    bool NamesChannel(eGroup group, std::int32_t channel, bool query) override;
    void AppendRecordExtras(std::vector<std::uint8_t>& wire) override;
    void ReceiveRecordExtras(const std::vector<std::uint8_t>& data) override;

    bool CompletesShortRecord() override { return true; }

  private:
    static constexpr std::array<eMeterType, 13> kMeterTypes{MT_INPUT,
                                                            MT_POSTGAIN,
                                                            MT_NONGATED,
                                                            MT_GATED,
                                                            MT_ERL,
                                                            MT_ERLE,
                                                            MT_ERL_ERLE,
                                                            MT_TAILTIME,
                                                            MT_AGC,
                                                            MT_PREAGC,
                                                            MT_POSTAGC,
                                                            MT_AMBIENT,
                                                            MT_ROOMLOSS};

    bool IsMork() { return GetUnitModel() == ID_DovranceMorkUnit; }

    std::uint8_t DeviceType() { return ObjectTypeToDeviceType(GetUnitModel()); }

    std::int32_t GetField(ePropertyOrd propertyOrd);
    // A field of the table: stored, dirty and sent when it differs.
    void PutField(ePropertyOrd propertyOrd, std::int32_t value);
    HRESULT GetOnOff(ePropertyOrd propertyOrd, eOnOffToggle* value);
    HRESULT PutOnOff(ePropertyOrd propertyOrd, eOnOffToggle value);
    // An echo-canceller switch (AEC, NCSel): on the Mork only OFF, which changes nothing.
    HRESULT PutEchoSwitch(ePropertyOrd propertyOrd, eOnOffToggle value);
    void PutReference(std::int32_t channel, std::int32_t group);
    void GiveMetersCoarseGain();

    // Filter n is the child of index 31 + n.
    static constexpr std::uint32_t kFilterIndexBase = 31;

    alignas(8) sMic m_record{};
    FilterBank m_filters{mic_record::kFilterCount, kFilterIndexBase};
};
