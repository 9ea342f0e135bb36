#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <span>

#include "conversion/settings/object_key.h"
#include "conversion/settings/serialize_base.h"
#include "conversion/settings/site_objects.h"
#include "conversion/settings/site_wide_values.h"
#include "conversion/settings/unit.h"

namespace Settings {

class CXmlArchive;

// The root of the settings tree: the site-level objects and one map of units per model, keyed
// by unit key. A conversion fills one root and the writer writes it whole. Not thread-safe: one
// caller at a time.
class CSiteSettings : public CSerializeBase {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    CSiteInfo SiteInfo;
    CSiteWideValues SiteValues;
    CWebDesigner WebDesigner;
    CSiteRefSel SiteRefSel;
    std::map<std::uint64_t, CMeterViewItem> MeterView;
    std::map<std::uint64_t, CUnit_Merq> Units_Merq;
    std::map<std::uint64_t, CUnit_Jyr> Units_Jyr;
    std::map<std::uint64_t, CUnit_Sarn> Units_Sarn;
    std::map<std::uint64_t, CUnit_Dulve> Units_Dulve;
    std::map<std::uint64_t, CUnit_Qz> Units_Qz;
    std::map<std::uint64_t, CUnit_Kasdre> Units_Kasdre;
    std::map<std::uint64_t, CUnit_Lumbrek> Units_Lumbrek;
    std::map<std::uint64_t, CUnit_Plux> Units_Plux;
    std::map<std::uint64_t, CUnit_Nirv> Units_Nirv;

    // An empty site: every object at its reset values, every map empty.
    void Reset();
};

// The unit of an object-model unit type (50 to 55) and unit ID in root; null for any other
// code, for a unit ID outside 0-255 and for a unit the root does not hold. Never inserts.
CUnit* FindUnitSettings(std::int32_t objectModelUnitType, std::int32_t unitId, CSiteSettings& root);
// The same, inserting a unit at its model's defaults when root holds none yet; null for the same
// codes and IDs as FindUnitSettings.
CUnit* AddUnitSettings(std::int32_t objectModelUnitType, std::int32_t unitId, CSiteSettings& root);

// Loads a settings object from the record bytes of the object that converts into it: the
// object's own record, with as many leading bytes as record holds (at most the record's size)
// replaced by them, becomes its record; its key is made from the unit's object-model unit type
// and ID and the object's type, ID and filter type and ID. Returns the unit the object belongs
// in (FindUnitSettings), or null. Throws std::out_of_range as MakeObjectKey, the object already
// loaded.
template <typename Object>
CUnit* CopyRecordToSettings(Object& object,
                            std::span<const std::uint8_t> record,
                            std::int32_t objectModelUnitType,
                            std::int32_t unitId,
                            std::int32_t objectType,
                            std::int32_t objectId,
                            std::int32_t filterType,
                            std::int32_t filterId,
                            CSiteSettings& root) {
    decltype(object.Record) scratch;
    object.ToRecord(scratch);
    if (!record.empty()) {
        std::memcpy(&scratch, record.data(), std::min(record.size(), sizeof scratch));
    }
    object.FromRecord(scratch);
    object.key = MakeObjectKey(0,
                               SettingsUnitType(objectModelUnitType),
                               unitId,
                               objectType,
                               objectId,
                               filterType,
                               filterId);
    return FindUnitSettings(objectModelUnitType, unitId, root);
}

}  // namespace Settings
