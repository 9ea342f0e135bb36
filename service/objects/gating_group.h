#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "service/idl/mixer_interfaces.h"
#include "service/objects/numbered_record.h"

#pragma pack(push, 1)

struct sGatingGroup {
    std::uint32_t size;
    char16_t name[17];
    std::uint8_t firstMicPriority;  // 0 or 1
    std::uint8_t lastMicMode;       // 0 to 8, or 255
    std::uint8_t maxMics;           // 0 to 8
    std::uint8_t mode;              // eGatingGroupMode
};

#pragma pack(pop)

static_assert(sizeof(sGatingGroup) == 42);

namespace gating_group_record {

inline constexpr std::uint8_t kMaxMics = 8;
inline constexpr std::uint8_t kLastMicModeAny = 255;

// The last-microphone mode is checked on its own (0 to 8, or 255).
inline constexpr record::Field kFields[] = {
    record::RecordSize(sizeof(sGatingGroup)),
    record::Name(),
    record::Switch(offsetof(sGatingGroup, firstMicPriority), 1),
    record::Value(offsetof(sGatingGroup, lastMicMode), record::FieldKind::U8, 0, 0, 255),
    record::Value(offsetof(sGatingGroup, maxMics), record::FieldKind::U8, 4, 0, kMaxMics),
    record::Switch(offsetof(sGatingGroup, mode)),
};
inline constexpr record::Layout kLayout{sizeof(sGatingGroup), kFields};
static_assert(record::IsWellFormed(kLayout));

}  // namespace gating_group_record

// Defaults for group `number`: "Group 1" to "Group 4", then "Group A" to "Group D"; first
// microphone priority on, last-microphone mode 0, at most four microphones, traditional.
void InitGatingGroupRecord(sGatingGroup& group, int number);
bool IsValidGatingGroupRecord(const sGatingGroup& group);

// A gating group of a unit (kwQVXGatingGroup, object type 8, group G): how many microphones of
// the group may be open, first-microphone priority, last-microphone mode and the gating mode.
// Each unit with microphones makes eight.
class CCOMQVXGatingGroup final
    : public TQVXNumberedRecord<CCOMQVXGatingGroup, IQVXGatingGroup, CLSID_kwQVXGatingGroup> {
  public:
    static constexpr std::u16string_view kTypeName = u"QVXGatingGroup";
    static constexpr std::u16string_view kInvalidRecord = u"Invalid Mixer object passed";
    static constexpr int kOldFormatKind = 14;

    CCOMQVXGatingGroup();

    const sGatingGroup& GetRecord() const { return m_record; }

    // IQVXGatingGroup
    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(const BSTR& value) override;
    HRESULT get_Channel(short* value) override;
    HRESULT get_MaxMics(short* value) override;
    HRESULT put_MaxMics(short value) override;
    HRESULT get_FirstMicPriority(LONG* value) override;
    HRESULT put_FirstMicPriority(LONG value) override;
    HRESULT get_LastMicMode(short* value) override;
    HRESULT put_LastMicMode(short value) override;
    HRESULT get_Mode(LONG* value) override;
    HRESULT put_Mode(LONG value) override;

    // CQVXBaseObj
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

  private:
    alignas(8) sGatingGroup m_record{};
};
