/*
 * Keeps the settings of one block in a single record that both the client properties and the
 * channel base class work on. The base class reaches it through RecordBytes and Head, and calls
 * the protected hooks to fill, check, swap and convert it and to build or apply the packets of
 * this class. The filter bank is a separate member whose bands join the record only through the
 * two extras hooks. Values kept for clients sit beside the record, so they need their own lines in
 * SetDefaults and Serialize.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "service/idl/mixer_interfaces.h"
#include "service/objects/channel.h"
#include "service/objects/filter_bank.h"
#include "service/records/proc_block_record.h"

// Texts of the processing block.
namespace proc_block_text {
// The limits are written out in the text, so it has to change along with the number of filters.
inline constexpr std::u16string_view kBadNode = u"Node must be 1-15.";
inline constexpr std::u16string_view kInvalidRecord = u"Invalid ProcBlock object passed";
}  // namespace proc_block_text

// A processing block of a unit (kwQVXProcBlock, object type 7, group P): the channel contract,
// a delay line, a compressor, fifteen filter bands (children at index level 2, index = node)
// and three meters. Each unit makes one per block of its model, numbered from 1 and named by
// letter. A distance, a temperature and a delay unit are kept for clients, never sent.
class CCOMQVXProcBlock final
    : public TQVXChannel<CCOMQVXProcBlock, IQVXProcBlock, CLSID_kwQVXProcBlock> {
  public:
    static constexpr std::u16string_view kTypeName = u"Processing";
    static constexpr int kOldFormatKind = 13;

    CCOMQVXProcBlock();
    ~CCOMQVXProcBlock() override;

    // Gives a reference to the live record without taking the guard, so later puts and received
    // packets show through it.
    const sProcBlock& GetRecord() const { return m_record; }

    // Unlike get_GetFilter, this adds no reference, so the caller must not release the result. An
    // unknown node gives null.
    CCOMQVXFilter* FindFilter(std::int32_t node) const { return m_filters.Find(node); }

    // IQVXProcBlock
    HRESULT get_UnitDistance(double* value) override;
    HRESULT put_UnitDistance(double value) override;
    HRESULT get_Temperature(double* value) override;
    HRESULT put_Temperature(double value) override;
    HRESULT get_Delay(double* value) override;
    HRESULT put_Delay(double value) override;
    HRESULT get_CompSelect(eOnOffToggle* value) override;
    HRESULT put_CompSelect(eOnOffToggle value) override;
    HRESULT get_CompGroup(short* value) override;
    HRESULT put_CompGroup(short value) override;
    HRESULT get_CompGain(double* value) override;
    HRESULT put_CompGain(double value) override;
    HRESULT get_Threshold(short* value) override;
    HRESULT put_Threshold(short value) override;
    HRESULT get_Ratio(short* value) override;
    HRESULT put_Ratio(short value) override;
    HRESULT get_Attack(double* value) override;
    HRESULT put_Attack(double value) override;
    HRESULT get_Release(short* value) override;
    HRESULT put_Release(short value) override;
    HRESULT get_GetFilter(int node, IQVXFilter** value) override;
    HRESULT get_DelayUnits(eDelayUnits* value) override;
    HRESULT put_DelayUnits(eDelayUnits value) override;
    HRESULT get_DelaySelect(eOnOffToggle* value) override;
    HRESULT put_DelaySelect(eOnOffToggle value) override;
    HRESULT get_NumFilters(short* value) override;

    using TQVXChannel::Paste;

    // CQVXBaseObj
    void SetDefaults() override;
    void Paste(int level, bool withChildren, eObjectType tag, bool send) override;
    void LoadFromStore(int level,
                       bool withChildren,
                       mem::CMemObjCollection* store,
                       bool convert,
                       bool suppressDataChanged) override;
    void SetQuality(eQuality quality) override;
    void SetVariant(eObjectType unitModel) override;
    void InitializeObject() override;
    void Detach() override;

    int GetOldFormatKind() override { return kOldFormatKind; }

    // Defined with the older-format importers.
    std::unique_ptr<CQfsBase> CreateImporter(const mem::CMemObj& record) override;

    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;
    int Serialize(SerialDirection direction,
                  SerialTarget target,
                  std::uint8_t* buffer,
                  std::size_t size) override;

  protected:
    // Defined with the older-format importers: a reply holds no client values.
    bool ConvertOldRecord(const std::vector<std::uint8_t>& data,
                          std::span<std::uint8_t> record) override;

    // The span covers the live record and not a copy, so writes through it change the block at
    // once and skip the range checks of the puts.
    std::span<std::uint8_t> RecordBytes() override { return record::AsBytes(m_record); }

    sChannelHead& Head() override { return m_record.head; }

    void InitRecord(std::int32_t number, std::uint8_t deviceType) override;
    bool IsValidRecord(std::span<const std::uint8_t> record) override;
    void SwapRecord(std::span<std::uint8_t> record) override;

    std::u16string_view InvalidRecordText() override { return proc_block_text::kInvalidRecord; }

    std::span<const eMeterType> MeterTypes() override { return kMeterTypes; }

    std::unique_ptr<CQVXBinPacket> CreateClassPacket(ePropertyOrd propertyOrd) override;
    channel::Received ApplyClassPacket(CQVXBinPacket& packet) override;
    void AppendRecordExtras(std::vector<std::uint8_t>& wire) override;
    void ReceiveRecordExtras(const std::vector<std::uint8_t>& data) override;

  private:
    static constexpr std::array<eMeterType, 3> kMeterTypes{MT_INPUT, MT_POSTGAIN, MT_NONGATED};
    // Used both for a new object and by SetDefaults, so the two cannot drift apart.
    static constexpr double kDefaultUnitDistance = 1.0;
    static constexpr double kDefaultTemperature = 70.0;

    // The field must be a member of this object's record, since the guard taken inside covers this
    // object.
    HRESULT PutSwitch(std::uint8_t& field, eOnOffToggle value, ePropertyOrd propertyOrd);
    channel::Received ApplyCompress(const CQVXBinPacket& packet);

    // The sent settings live here in wire units, with delay, gain and attack in hundredths. Its
    // size is also the offset at which received filter bands start.
    alignas(8) sProcBlock m_record{};
    // Serialize stores this double and the next one whole, so a change of type would change the
    // stored layout.
    double m_unitDistance = kDefaultUnitDistance;
    double m_temperature = kDefaultTemperature;
    // Kept as 16 bits because Serialize stores it as a short. SetDefaults names the same starting
    // unit again, so change both together.
    std::uint16_t m_delayUnits = DLY_FEET;
    // The bank exists from construction, but its filters are made only in InitializeObject; a
    // lookup that finds no filter gives null.
    FilterBank m_filters{proc_block_record::kFilterCount, 0};
};
