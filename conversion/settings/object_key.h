#pragma once

#include <cstdint>

// The 64-bit key of every object of the settings tree. Its eight bytes, from the most
// significant: a leading byte, zero, the unit type (record unit type code), the unit ID, the
// object type, the object ID, the filter type (0 for an object, 4 for a filter band) and the
// filter ID (the band number). Its numeric order sorts objects by unit, then by object, and
// puts each filter band right after its owner.
namespace Settings {

// The nine unit models as the settings tree numbers them (the record unit type code); None for
// a unit of no known model.
enum class eRecordUnitType : std::int32_t {
    None = 0,
    Jyr = 1,
    Plux = 2,
    Merq = 3,
    Qz = 10,
    Sarn = 13,
    Nirv = 14,
    Kasdre = 16,
    Dulve = 17,
    Lumbrek = 18,
};

inline constexpr std::int32_t kFilterBand = 4;

// The key of an object. Only the low 8 bits of leading reach the key. Throws std::out_of_range
// with the text of the first argument out of range, tested in this order: "Invalid unit type"
// (outside 0-255), "Invalid unit ID" (0-255), "Invalid object type" (0-58), "Invalid object ID"
// (0-255), "Invalid filter type" (neither 0 nor 4), "Invalid filter ID" (0-255).
std::uint64_t MakeObjectKey(std::int32_t leading,
                            std::int32_t unitType,
                            std::int32_t unitId,
                            std::int32_t objectType,
                            std::int32_t objectId,
                            std::int32_t filterType,
                            std::int32_t filterId);

// The key of a unit itself: only its unit type and unit ID set. Throws as MakeObjectKey.
std::uint64_t MakeUnitKey(std::int32_t unitType, std::int32_t unitId);

// The record unit type code of an object-model unit type (50 to 55, the service's unit models);
// 0 for any other code.
std::int32_t SettingsUnitType(std::int32_t objectModelUnitType);

}  // namespace Settings
