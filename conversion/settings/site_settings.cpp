/*
 * Finds or creates a unit in the settings root from an object-model unit type and a unit ID. Both
 * public functions go through LookUp, which translates the type, builds the key and picks the
 * model's map; a flag decides whether a missing unit is inserted. The returned pointer refers into
 * a std::map, so it survives later insertions but not the unit's removal or Reset.
 */
#include "conversion/settings/site_settings.h"

namespace Settings {

namespace {

template <typename Unit>
CUnit* Find(std::map<std::uint64_t, Unit>& units, std::uint64_t key, bool add) {
    if (add) {
        // operator[] default-constructs a missing unit and returns an existing one untouched, so
        // adding twice does not reset it.
        return &units[key];
    }
    const auto it = units.find(key);
    return it != units.end() ? &it->second : nullptr;
}

CUnit* LookUp(std::int32_t objectModelUnitType,
              std::int32_t unitId,
              CSiteSettings& root,
              bool add) {
    // Refused before a key is made, so an ID such as 256 neither forms a key nor inserts a unit.
    if (unitId < 0 || unitId > 255) {
        return nullptr;
    }
    const std::int32_t unitType = SettingsUnitType(objectModelUnitType);
    const std::uint64_t key = MakeUnitKey(unitType, unitId);
    switch (static_cast<eRecordUnitType>(unitType)) {
        case eRecordUnitType::Merq:
            return Find(root.Units_Merq, key, add);
        case eRecordUnitType::Jyr:
            return Find(root.Units_Jyr, key, add);
        case eRecordUnitType::Plux:
            return Find(root.Units_Plux, key, add);
        case eRecordUnitType::Qz:
            return Find(root.Units_Qz, key, add);
        case eRecordUnitType::Sarn:
            return Find(root.Units_Sarn, key, add);
        case eRecordUnitType::Kasdre:
            return Find(root.Units_Kasdre, key, add);
        default:
            return nullptr;
    }
}

}  // namespace

void CSiteSettings::Reset() {
    *this = CSiteSettings();
}

CUnit* FindUnitSettings(std::int32_t objectModelUnitType,
                        std::int32_t unitId,
                        CSiteSettings& root) {
    return LookUp(objectModelUnitType, unitId, root, false);
}

CUnit* AddUnitSettings(std::int32_t objectModelUnitType, std::int32_t unitId, CSiteSettings& root) {
    return LookUp(objectModelUnitType, unitId, root, true);
}

}  // namespace Settings
