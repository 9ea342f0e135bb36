#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "service/objects/agc_channel.h"
#include "service/records/input_record.h"

// A line input of a unit (kwQVXInput, object type 17, group L): the channel contract with an
// attached device and automatic gain control, and five meters (input, post-gain, AGC, pre- and
// post-AGC). Each unit makes one per line input of its model, numbered after its microphones.
class CCOMQVXInput final : public TQVXAGCChannel<CCOMQVXInput, IQVXInput, CLSID_kwQVXInput> {
  public:
    static constexpr std::u16string_view kTypeName = u"Line Input";
    static constexpr std::u16string_view kInvalidRecord = u"Invalid Input object";
    static constexpr std::u16string_view kMinNotBelowMax = u"MinVal must be < MaxVal.";

    CCOMQVXInput();

    // The record, for tests and the unit's checks (under the tree lock).
    const sInput& GetRecord() const { return m_record; }

    using TQVXAGCChannel::Paste;

    // CQVXBaseObj
    void Paste(int level, bool withChildren, eObjectType tag, bool send) override;
    int GetOldFormatKind() override;
    // Defined with the older-format importers.
    std::unique_ptr<CQfsBase> CreateImporter(const mem::CMemObj& record) override;
    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;

  protected:
    // A reply with value -1 is read in the older layout only when it is as long as a record.
    bool TakesOlderLayout(std::size_t size) override { return size >= sizeof(sInput); }

    std::span<std::uint8_t> RecordBytes() override { return record::AsBytes(m_record); }

    sChannelHead& Head() override { return m_record.head; }

    sIOSubRecord* IOSubRecord() override { return &m_record.io; }

    sAGCSubRecord& AGC() override { return m_record.agc; }

    void InitRecord(std::int32_t number, std::uint8_t deviceType) override;
    bool IsValidRecord(std::span<const std::uint8_t> record) override;
    void SwapRecord(std::span<std::uint8_t> record) override;

    std::u16string_view InvalidRecordText() override { return kInvalidRecord; }

    std::span<const eMeterType> MeterTypes() override { return kMeterTypes; }

    std::unique_ptr<CQVXBinPacket> CreateClassPacket(ePropertyOrd propertyOrd) override;
    channel::Received ApplyClassPacket(CQVXBinPacket& packet) override;
    bool NamesChannel(eGroup group, std::int32_t channel, bool query) override;
    channel::MinMaxPut CheckMinMax(double minVal, double maxVal) override;

    bool CompletesShortRecord() override { return true; }

  private:
    static constexpr std::array<eMeterType, 5> kMeterTypes{
        MT_INPUT, MT_POSTGAIN, MT_AGC, MT_PREAGC, MT_POSTAGC};

    alignas(8) sInput m_record{};
};
