#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "service/model/qfs_base.h"
#include "service/objects/channel.h"
#include "service/records/output_record.h"

// An output of a unit (kwQVXOutput, object type 5, group O): the channel contract with an
// attached device, the NOM switch, and two meters (input and post-gain). Each unit makes one per
// output of its model, numbered from 1; output 9 of the Merq and 13 of the Sarn are its
// "Speaker".
class CCOMQVXOutput final : public TQVXIOChannel<CCOMQVXOutput, IQVXOutput, CLSID_kwQVXOutput> {
  public:
    static constexpr std::u16string_view kTypeName = u"Output";
    static constexpr std::u16string_view kSpeakerTypeName = u"Speaker";
    static constexpr std::u16string_view kInvalidRecord = u"Invalid Output object passed";
    static constexpr int kOldFormatKind = 11;

    CCOMQVXOutput();

    // The record, for tests and the unit's checks (under the tree lock).
    const sOutput& GetRecord() const { return m_record; }

    // IQVXOutput
    HRESULT get_NOM(eOnOffToggle* value) override;
    HRESULT put_NOM(eOnOffToggle value) override;

    // The output 9 of a Merq is its loudspeaker and takes that type name.
    void SetChannel(std::int32_t number) override;

    // CQVXBaseObj
    std::unique_ptr<CQfsBase> CreateImporter(const mem::CMemObj& record) override;
    void ImportFromOld(CQfsBase& importer) override;

    int GetOldFormatKind() override { return kOldFormatKind; }

    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;

  protected:
    std::span<std::uint8_t> RecordBytes() override { return record::AsBytes(m_record); }

    sChannelHead& Head() override { return m_record.head; }

    sIOSubRecord* IOSubRecord() override { return &m_record.io; }

    void InitRecord(std::int32_t number, std::uint8_t deviceType) override;
    bool IsValidRecord(std::span<const std::uint8_t> record) override;
    void SwapRecord(std::span<std::uint8_t> record) override;

    std::u16string_view InvalidRecordText() override { return kInvalidRecord; }

    std::span<const eMeterType> MeterTypes() override { return kMeterTypes; }

    std::unique_ptr<CQVXBinPacket> CreateClassPacket(ePropertyOrd propertyOrd) override;
    channel::Received ApplyClassPacket(CQVXBinPacket& packet) override;
    bool ConvertOldRecord(const std::vector<std::uint8_t>& data,
                          std::span<std::uint8_t> record) override;

  private:
    static constexpr std::array<eMeterType, 2> kMeterTypes{MT_INPUT, MT_POSTGAIN};

    alignas(8) sOutput m_record{};
};

// The importer of an output record of the older site format: 31 bytes, read as 27 and 4.
class CQfsConvertOutput final : public CQfsBase {
  public:
    static constexpr std::size_t kSize = 31;

    // Reads the older record; a part the data does not hold stays zero. The bytes read.
    int ConvertFromBuffer(const std::uint8_t* data, std::size_t length) override;
    // The older fields over `output`: name, mute, gain, NOM, maximum, minimum; device type 0.
    void CopyTo(sOutput& output) const;

  private:
    std::array<std::uint8_t, 27> m_head{};
    std::array<std::uint8_t, 4> m_limits{};
};
