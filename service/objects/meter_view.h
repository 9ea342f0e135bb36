#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "service/idl/meter_interfaces.h"
#include "service/model/base_obj_com.h"
#include "service/model/qfs_base.h"
#include "service/objects/meter_view_entries.h"

// Texts of the meter view.
namespace meter_view_text {
inline constexpr std::u16string_view kInvalidIndex = u"Invalid Index.";
inline constexpr std::u16string_view kNotSiteGet = u"Parent is not a QVX Site.";
inline constexpr std::u16string_view kNotSiteSet = u"Parent is not a QVXSite.";
inline constexpr std::u16string_view kNoParent = u"No Unit parent to get meters from.";
inline constexpr std::u16string_view kNoMeter = u"No Meter Supplied.";
inline constexpr std::u16string_view kNoValidMeter = u"No Valid Meter Supplied.";
inline constexpr std::u16string_view kMeterNotFound =
    u"Specified meter is not found in collection.";
}  // namespace meter_view_text

// The meter view of a site (kwQVXMeterView, object type 6): up to 64 meters a client watches,
// by address, kept in the site document. Its meters are found through the site: among the
// site's units, the channel at the entry's group and channel, and its meter of the entry's type.
//
// Threads: as every device object; the entries are guarded by the tree lock, which every member
// and the site's calls hold.
class CCOMQVXMeterView final
    : public TQVXBaseObj<CCOMQVXMeterView, IQVXMeterView, CLSID_kwQVXMeterView> {
  public:
    static constexpr std::u16string_view kTypeName = u"QVXMeterView";
    static constexpr int kOldFormatKind = 12;

    // Operations of the site (under its tree lock).
    // Empties every entry of the unit; raises DataChanged(PRP_ALL) when one was emptied.
    void RemoveUnitMeters(eObjectType unitType, std::int32_t deviceId);
    // Takes out the first entry of the meter's address, moving the later ones forward; raises
    // DataChanged(PRP_ALL). A pointer that is no live meter is ignored.
    void RemoveMeter(IQVXMeter* meter);

    const MeterViewEntries& GetEntries() const { return m_entries; }

    // IQVXMeterView
    HRESULT get_QVXMeterIndex(int index, IQVXMeter** value) override;
    HRESULT put_QVXMeterIndex(int index, IQVXMeter* meter) override;
    HRESULT get_GetQVXMeter(eObjectType unitType,
                            int unitDeviceId,
                            eGroup group,
                            short channel,
                            eMeterType meterType,
                            IQVXMeter** value) override;
    HRESULT SetQVXMeter(int index,
                        eObjectType unitType,
                        int unitDeviceId,
                        eGroup group,
                        short channel,
                        eMeterType meterType) override;
    HRESULT get_HasQVXMeterIndex(int index, VARIANT_BOOL* value) override;
    HRESULT get_HasQVXMeter(eObjectType unitType,
                            int unitDeviceId,
                            eGroup group,
                            short channel,
                            eMeterType meterType,
                            VARIANT_BOOL* value) override;
    HRESULT Clear() override;

    // CQVXBaseObj
    // Starts with quality current.
    void InitializeObject() override;
    void SetConnected(bool online) override;

    bool IsDataValid() override { return true; }

    void SetDefaults() override {}

    bool QueryProperty(ePropertyOrd /*propertyOrd*/) override { return true; }

    bool SendProperty(ePropertyOrd /*propertyOrd*/) override { return false; }

    void ChildQualityChanged(eQuality /*quality*/) override {}

    eQuality RecomputeQuality() override { return GetQuality(); }

    std::unique_ptr<CQfsBase> CreateImporter(const mem::CMemObj& record) override;
    void ImportFromOld(CQfsBase& importer) override;

    int GetOldFormatKind() override { return kOldFormatKind; }

    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;
    int Serialize(SerialDirection direction,
                  SerialTarget target,
                  std::uint8_t* buffer,
                  std::size_t size) override;

  private:
    // The meter at an address among the site's units; null when there is none.
    com::ComPtr<IQVXMeter> FindSiteMeter(const sMeterViewEntry& address);
    // The site parent, or the failure (with its text) to return.
    HRESULT CheckSiteParent(std::u16string_view notSiteText);
    com::ComPtr<IQVXMeter> MeterOfEntry(std::optional<std::size_t> index);

    MeterViewEntries m_entries;
};

// The importer of a meter view of the older site format: a u32 count and that many entries,
// whose older unit types are renumbered.
class CQfsConvertMeterView final : public CQfsBase {
  public:
    // The bytes read; IsRead is false when the record cannot be read (a count above 64
    // included).
    int ConvertFromBuffer(const std::uint8_t* data, std::size_t length) override;

    bool IsRead() const { return m_read; }

    const MeterViewEntries& GetEntries() const { return m_entries; }

  private:
    MeterViewEntries m_entries;
    bool m_read = false;
};
