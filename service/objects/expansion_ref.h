#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "service/idl/expansion_interfaces.h"
#include "service/objects/numbered_record.h"
#include "service/records/expansion_record.h"

// A reference channel of a unit (kwQVXERefChannel, object type 10, group A): one of the four
// bus lines carrying a reference signal between units, and the source that feeds it. Every
// source sent or reported goes on to the site's reference selection through the unit.
class CCOMQVXERefChannel final
    : public TQVXNumberedRecord<CCOMQVXERefChannel, IQVXERefChannel, CLSID_kwQVXERefChannel> {
  public:
    static constexpr std::u16string_view kTypeName = u"QVXERefChannel";
    static constexpr std::u16string_view kInvalidRecord = u"Invalid K-Span object";
    static constexpr int kOldFormatKind = 15;

    // The console-send marker.
    static constexpr short kNotSending = 0;
    static constexpr short kSentFromConsole = 1;
    static constexpr short kReportedByUnit = 2;

    CCOMQVXERefChannel();

    const sERefChannel& GetRecord() const { return m_record; }

    // IQVXERefChannel
    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(const BSTR& value) override;
    HRESULT get_OutputRef(short* value) override;
    HRESULT get_SendFromConsole(short* value) override;
    HRESULT get_OutputRefGroup(LONG* value) override;

    // CQVXUnitChild: the source, as the unit reads and sets it. A source the unit's device type
    // cannot take is neither stored nor sent.
    std::int32_t GetOutputRefGroup() override { return m_record.outputRefGroup; }

    bool SetOutputRef(std::int32_t channel, std::int32_t group) override;

    // Hands the source to the site's reference selection through the unit.
    void ReportSource(std::int32_t channel, std::int32_t group, bool sent);

    // CQVXBaseObj
    using TQVXNumberedRecord::Paste;
    void Paste(int level, bool withChildren, eObjectType tag, bool send) override;
    void LoadFromStore(int level,
                       bool withChildren,
                       mem::CMemObjCollection* store,
                       bool convert,
                       bool suppressDataChanged) override;
    bool SendProperty(ePropertyOrd propertyOrd) override;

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
    void OnRecordTaken() override;
    // Asks again, and the reference counts as failed until the record arrives.
    void OnEmptyReply() override;

  private:
    void ReportRecordSource(bool sent) {
        ReportSource(m_record.outputRef, m_record.outputRefGroup, sent);
    }

    alignas(8) sERefChannel m_record{};
    short m_sendFromConsole = kNotSending;
};
