#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "service/idl/expansion_interfaces.h"
#include "service/objects/numbered_record.h"
#include "service/records/expansion_record.h"

// A bus channel of a unit (kwQVXEAudioChannel, object type 9, group E): both directions of one
// of the twelve channels of the expansion bus, each with a name. The unit's look-up by channel
// reaches the from-bus side as channels 1-12 and the to-bus side as 13-24: it selects the half
// first (SelectHalf), and Name then means that half until the selection is reset.
class CCOMQVXEAudioChannel final
    : public TQVXNumberedRecord<CCOMQVXEAudioChannel, IQVXEAudioChannel, CLSID_kwQVXEAudioChannel> {
  public:
    static constexpr std::u16string_view kTypeName = u"Expansion Bus";
    static constexpr std::u16string_view kInvalidRecord = u"Invalid K-Span object";
    static constexpr int kOldFormatKind = 15;

    CCOMQVXEAudioChannel();

    const sEAudioChannel& GetRecord() const { return m_record; }

    // IQVXEAudioChannel
    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(const BSTR& value) override;
    HRESULT get_Channel(short* value) override;
    HRESULT get_OutputName(BSTR* value) override;
    HRESULT put_OutputName(const BSTR& value) override;

    // CQVXUnitChild: the half selected, read and set through the unit's look-up.
    void SelectHalf(int half) override;
    std::u16string GetChildName() override;
    HRESULT SetChildName(std::u16string_view name) override;

    // Every bus channel of the owning unit back to its from-bus side.
    void ResetHalves();

    // CQVXBaseObj
    bool SendProperty(ePropertyOrd propertyOrd) override;
    void SetDirty(bool dirty) override;

    int GetOldFormatKind() override { return kOldFormatKind; }

    // Defined with the older-format importers.
    std::unique_ptr<CQfsBase> CreateImporter(const mem::CMemObj& record) override;

    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;

  protected:
    std::span<std::uint8_t> RecordBytes() override { return record::AsBytes(m_record); }

    void InitRecord(std::int32_t number, std::uint8_t deviceType) override;
    bool IsValidRecord(std::span<const std::uint8_t> record) override;
    void SwapRecord(std::span<std::uint8_t> record) override;

    std::u16string_view InvalidRecordText() override { return kInvalidRecord; }

    channel::Received ApplyLabel(CQVXBinPacket& packet) override;

  private:
    enum class Side : std::uint8_t { ToBus = 0, FromBus = 1 };

    char16_t* NameOf(Side side);
    std::u16string ReadName();
    std::u16string ReadOutputName();
    HRESULT PutSide(Side side, std::u16string_view name);
    bool SendLabel(Side side);

    alignas(8) sEAudioChannel m_record{};
    Side m_selected = Side::FromBus;
};
