#include "conversion/settings/site_settings.h"

namespace Settings {

namespace {

template <typename Unit>
CUnit* Find(std::map<std::uint64_t, Unit>& units, std::uint64_t key) {
    const auto it = units.find(key);
    return it != units.end() ? &it->second : nullptr;
}

}  // namespace

void CSiteSettings::Reset() {
    *this = CSiteSettings();
}

CUnit* FindUnitSettings(std::int32_t objectModelUnitType,
                        std::int32_t unitId,
                        CSiteSettings& root) {
    if (unitId < 0 || unitId > 255) {
        return nullptr;
    }
    const std::int32_t unitType = SettingsUnitType(objectModelUnitType);
    const std::uint64_t key = MakeUnitKey(unitType, unitId);
    switch (static_cast<eRecordUnitType>(unitType)) {
        case eRecordUnitType::Merq:
            return Find(root.Units_Merq, key);
        case eRecordUnitType::Jyr:
            return Find(root.Units_Jyr, key);
        case eRecordUnitType::Plux:
            return Find(root.Units_Plux, key);
        case eRecordUnitType::Qz:
            return Find(root.Units_Qz, key);
        case eRecordUnitType::Sarn:
            return Find(root.Units_Sarn, key);
        case eRecordUnitType::Kasdre:
            return Find(root.Units_Kasdre, key);
        default:
            return nullptr;
    }
}

}  // namespace Settings
