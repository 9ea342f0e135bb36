/*
 * Keeps one gating group as a plain record and exposes its settings as COM properties. The
 * numbered-record base reaches the record through the protected overrides, which hand out its
 * bytes, initialise it for a number and device type, judge and byte-swap record bytes, and build
 * or apply packets for its properties. GetRecord and the byte view refer to the same m_record, so
 * a change made through the view shows in GetRecord.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "service/idl/mixer_interfaces.h"
#include "service/objects/numbered_record.h"
#include "service/records/gating_group_record.h"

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

    // Returns a reference to the live record, not a copy, so it must not outlive the object.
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

    // Defined with the older-format importers.
    std::unique_ptr<CQfsBase> CreateImporter(const mem::CMemObj& record) override;

    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;

  protected:
    // The view is writable: bytes stored through it change m_record directly, without passing
    // through the put methods.
    std::span<std::uint8_t> RecordBytes() override { return record::AsBytes(m_record); }

    void InitRecord(std::int32_t number, std::uint8_t deviceType) override;
    // Takes the candidate bytes as read-only input, separate from m_record.
    bool IsValidRecord(std::span<const std::uint8_t> record) override;
    void SwapRecord(std::span<std::uint8_t> record) override;

    std::u16string_view InvalidRecordText() override { return kInvalidRecord; }

    std::unique_ptr<CQVXBinPacket> CreateClassPacket(ePropertyOrd propertyOrd) override;
    channel::Received ApplyClassPacket(CQVXBinPacket& packet) override;

  private:
    // Starts zeroed, at an address that is a multiple of 8.
    alignas(8) sGatingGroup m_record{};
};
