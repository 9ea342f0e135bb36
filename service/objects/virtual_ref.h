#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "service/idl/mixer_interfaces.h"
#include "service/objects/meter.h"
#include "service/objects/numbered_record.h"
#include "service/records/virtual_ref_record.h"

// A virtual reference of a unit (kwQVXVirtualRef, object type 19, group V): a named reference
// that follows one output, with one meter (post-gain). Microphones may take it as their PA
// reference; the matrix lists it among its outputs.
class CCOMQVXVirtualRef final
    : public TQVXNumberedRecord<CCOMQVXVirtualRef, IQVXVirtualRef, CLSID_kwQVXVirtualRef>,
      public MeterOwner {
  public:
    static constexpr std::u16string_view kTypeName = u"QVXVirtualRef";
    static constexpr std::u16string_view kInvalidRecord = u"Invalid Reference Channel object";
    static constexpr int kOldFormatKind = 29;

    CCOMQVXVirtualRef();
    ~CCOMQVXVirtualRef() override;

    const sVirtualRef& GetRecord() const { return m_record; }

    // The reference's meter (post-gain), with a reference.
    com::ComPtr<CCOMQVXMeter> GetMeterOfType(std::int32_t type) const override;

    // IQVXVirtualRef
    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(const BSTR& value) override;
    HRESULT get_TrackingOutput(short* value) override;
    HRESULT put_TrackingOutput(short value) override;
    HRESULT get_Channel(short* value) override;
    HRESULT get_NumMeters(short* value) override;

    void SetChannel(std::int32_t number) override;

    // CQVXBaseObj
    bool ReceivePacket(CQVXBinPacket& packet) override;
    void SetVariant(eObjectType unitModel) override;
    void InitializeObject() override;
    void Detach() override;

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

    std::unique_ptr<CQVXBinPacket> CreateClassPacket(ePropertyOrd propertyOrd) override;
    channel::Received ApplyClassPacket(CQVXBinPacket& packet) override;
    void OnNamed() override;

  private:
    void DetachMeter();

    alignas(8) sVirtualRef m_record{};
    com::ComPtr<CCOMQVXMeter> m_meter;
};
