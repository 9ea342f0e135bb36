#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "service/idl/mixer_interfaces.h"
#include "service/objects/meter.h"
#include "service/objects/numbered_record.h"

#pragma pack(push, 1)

struct sVirtualRef {
    std::uint32_t size;
    char16_t name[17];
    std::uint8_t trackingOutput;  // the output followed
};

#pragma pack(pop)

static_assert(sizeof(sVirtualRef) == 39);

namespace virtual_ref_record {

// The tracking output's limit depends on the model (IsValidVirtualRefRecord).
inline constexpr record::Field kFields[] = {
    record::RecordSize(sizeof(sVirtualRef)),
    record::Name(),
    record::Value(offsetof(sVirtualRef, trackingOutput), record::FieldKind::U8, 0, 0, 255),
};
inline constexpr record::Layout kLayout{sizeof(sVirtualRef), kFields};
static_assert(record::IsWellFormed(kLayout));

// The highest output a reference may track on a unit of `deviceType`: 12 on device types 1 and
// 16, 9 on 3, 13 on 13; none (-1) on models without virtual references.
int MaxTrackingOutput(std::uint8_t deviceType);

}  // namespace virtual_ref_record

// Defaults for reference `number`: "Virtual Ref. <number>", tracking output 0.
void InitVirtualRefRecord(sVirtualRef& ref, int number);
bool IsValidVirtualRefRecord(const sVirtualRef& ref, std::uint8_t deviceType);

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
