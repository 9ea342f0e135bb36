#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "service/idl/filter_interfaces.h"
#include "service/model/base_obj_com.h"
#include "service/records/filter_record.h"

// Texts of the filter.
namespace filter_text {
inline constexpr std::u16string_view kBadType = u"FiltType must be FT_NONE to FT_NOTCH";
inline constexpr std::u16string_view kBadFrequency = u"Frequency must be 0.0 to 20000.0";
inline constexpr std::u16string_view kBadGainSlope = u"GainSlope must be -15.0 to 24.0";
inline constexpr std::u16string_view kInvalidBand = u"Invalid Filter Object";
}  // namespace filter_text

// One equaliser band (kwQVXFilter, object type 4) of a microphone input or a processing block:
// its 10-byte band and the filter select (band in or out). It has no address of its own: its
// owner numbers it (node), adds it as a child and stamps its channel and group on every packet;
// its band travels inside the owner's PUTGET record (LoadBand, StoreBand).
//
// Threads: as every device object; the owner calls LoadBand and StoreBand under its tree lock.
class CCOMQVXFilter final : public TQVXBaseObj<CCOMQVXFilter, IQVXFilter, CLSID_kwQVXFilter> {
  public:
    static constexpr std::u16string_view kTypeName = u"QVXFilter";
    static constexpr int kOldFormatKind = 9;

    CCOMQVXFilter() = default;

    const sFilterBand& GetBand() const { return m_band; }

    std::uint8_t GetFiltsel() const { return m_filtsel; }

    void SetNode(std::int16_t node) { m_node = node; }

    // A band from the owner's record, in network order: an invalid one is reported and left
    // out; one that differs replaces the band (filter select follows its switch) and raises
    // DataChanged(PRP_ALL), without marking the object dirty.
    void LoadBand(std::span<const std::uint8_t, sizeof(sFilterBand)> bytes);
    // The band in network order.
    void StoreBand(std::span<std::uint8_t, sizeof(sFilterBand)> bytes) const;

    // IQVXFilter
    HRESULT get_Node(short* value) override;
    HRESULT get_Type(eFilterType* value) override;
    HRESULT put_Type(eFilterType value) override;
    HRESULT get_Frequency(double* value) override;
    HRESULT put_Frequency(double value) override;
    HRESULT get_GainSlope(double* value) override;
    HRESULT put_GainSlope(double value) override;
    HRESULT get_Bandwidth(double* value) override;
    HRESULT put_Bandwidth(double value) override;
    HRESULT get_Filtsel(eOnOffToggle* value) override;
    HRESULT put_Filtsel(eOnOffToggle value) override;
    HRESULT SetAll(eFilterType filtType,
                   double frequency,
                   double gainSlope,
                   double bandwidth) override;

    // CQVXBaseObj
    void SetConnected(bool online) override;
    bool IsDataValid() override;
    void SetDefaults() override;
    bool QueryProperty(ePropertyOrd propertyOrd) override;
    bool ReceivePacket(CQVXBinPacket& packet) override;
    bool SendProperty(ePropertyOrd propertyOrd) override;
    bool SendPacket(std::unique_ptr<CQVXBinPacket>& packet, int priority) override;

    int GetOldFormatKind() override { return kOldFormatKind; }

    // Defined with the older-format importers.
    std::unique_ptr<CQfsBase> CreateImporter(const mem::CMemObj& record) override;

    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;
    int Serialize(SerialDirection direction,
                  SerialTarget target,
                  std::uint8_t* buffer,
                  std::size_t size) override;

  private:
    std::unique_ptr<CQVXBinPacket> CreateFilterPacket() const;
    std::unique_ptr<CQVXBinPacket> CreateFiltselPacket() const;
    // Filter select and the band's switch together.
    void SetFiltsel(std::uint8_t filtsel);
    void SetType(std::uint8_t type);
    // After a put changed the band: dirty, and the property sent.
    void BandChanged(ePropertyOrd propertyOrd);

    sFilterBand m_band{};
    std::uint8_t m_filtsel = 1;
    std::int16_t m_node = 1;
};
