#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "service/idl/telco_interfaces.h"
#include "service/objects/channel.h"
#include "service/records/telco_tx_record.h"

// The audio a unit with a telephone line sends to it (kwQVXTelcoTX, object type 20, group 16):
// the channel contract, NOM and two meters. Units of models 50, 52 and 54 make one, channel 1.
class CCOMQVXTelcoTX final : public TQVXChannel<CCOMQVXTelcoTX, IQVXTelcoTX, CLSID_kwQVXTelcoTX> {
  public:
    static constexpr std::u16string_view kTypeName = u"Telco Tx";
    static constexpr std::u16string_view kInvalidRecord = u"Invalid Output object passed";

    CCOMQVXTelcoTX();

    const sTelcoTx& GetRecord() const { return m_record; }

    // IQVXTelcoTX
    HRESULT get_NOM(eOnOffToggle* value) override;
    HRESULT put_NOM(eOnOffToggle value) override;

    // CQVXBaseObj
    int GetOldFormatKind() override;
    // Defined with the older-format importers.
    std::unique_ptr<CQfsBase> CreateImporter(const mem::CMemObj& record) override;
    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;

  protected:
    std::span<std::uint8_t> RecordBytes() override { return record::AsBytes(m_record); }

    sChannelHead& Head() override { return m_record.head; }

    void InitRecord(std::int32_t number, std::uint8_t deviceType) override;
    bool IsValidRecord(std::span<const std::uint8_t> record) override;
    void SwapRecord(std::span<std::uint8_t> record) override;

    std::u16string_view InvalidRecordText() override { return kInvalidRecord; }

    std::span<const eMeterType> MeterTypes() override { return kMeterTypes; }

    std::unique_ptr<CQVXBinPacket> CreateClassPacket(ePropertyOrd propertyOrd) override;
    channel::Received ApplyClassPacket(CQVXBinPacket& packet) override;

  private:
    static constexpr std::array<eMeterType, 2> kMeterTypes{MT_INPUT, MT_POSTGAIN};

    alignas(8) sTelcoTx m_record{};
};
