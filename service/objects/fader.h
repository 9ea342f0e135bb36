#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "service/idl/mixer_interfaces.h"
#include "service/objects/channel.h"
#include "service/records/fader_record.h"

// A fader of a unit (kwQVXFader, object type 24, group F): the channel contract over the
// channel head alone, and two meters. Each unit makes one per fader of its model.
class CCOMQVXFader final : public TQVXChannel<CCOMQVXFader, IQVXFader, CLSID_kwQVXFader> {
  public:
    static constexpr std::u16string_view kTypeName = u"Fader";
    static constexpr std::u16string_view kInvalidRecord = u"Invalid Fader object passed";

    CCOMQVXFader();

    const sChannelHead& GetRecord() const { return m_record; }

    // CQVXBaseObj
    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;

  protected:
    std::span<std::uint8_t> RecordBytes() override { return record::AsBytes(m_record); }

    sChannelHead& Head() override { return m_record; }

    void InitRecord(std::int32_t number, std::uint8_t deviceType) override;
    bool IsValidRecord(std::span<const std::uint8_t> record) override;
    void SwapRecord(std::span<std::uint8_t> record) override;

    std::u16string_view InvalidRecordText() override { return kInvalidRecord; }

    std::span<const eMeterType> MeterTypes() override { return kMeterTypes; }

  private:
    static constexpr std::array<eMeterType, 2> kMeterTypes{MT_INPUT, MT_POSTGAIN};

    alignas(8) sChannelHead m_record{};
};
