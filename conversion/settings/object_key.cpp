/*
 * Packs the parts that identify a settings object into one 64-bit key, and translates object-model
 * unit types into the codes used there. MakeObjectKey checks its parts before it shifts each into
 * its own byte, and MakeUnitKey goes through the same checks with the object and filter parts at
 * 0.
 */
#include "conversion/settings/object_key.h"

#include <stdexcept>

#include "service/codec/unit_models.h"

namespace Settings {

namespace {

constexpr std::int32_t kMaxByte = 255;
constexpr std::int32_t kMaxObjectType = 58;

// A negative part would spill into the bytes above its own, so it is refused like one that is
// too large.
void RequireRange(std::int32_t value, std::int32_t max, const char* error) {
    if (value < 0 || value > max) {
        throw std::out_of_range(error);
    }
}

}  // namespace

std::uint64_t MakeObjectKey(std::int32_t leading,
                            std::int32_t unitType,
                            std::int32_t unitId,
                            std::int32_t objectType,
                            std::int32_t objectId,
                            std::int32_t filterType,
                            std::int32_t filterId) {
    RequireRange(unitType, kMaxByte, "Invalid unit type");
    RequireRange(unitId, kMaxByte, "Invalid unit ID");
    RequireRange(objectType, kMaxObjectType, "Invalid object type");
    RequireRange(objectId, kMaxByte, "Invalid object ID");
    if (filterType != 0 && filterType != kFilterBand) {
        throw std::out_of_range("Invalid filter type");
    }
    RequireRange(filterId, kMaxByte, "Invalid filter ID");
    // Each part is widened before its shift, as a 32-bit value cannot be shifted by 32 or more.
    // Unit type 1, unit ID 2, object type 3, object ID 4 and filter band 5 with leading 0 give
    // 0x0000010203040405.
    return (std::uint64_t{static_cast<std::uint8_t>(leading)} << 56) |
           (std::uint64_t(unitType) << 40) | (std::uint64_t(unitId) << 32) |
           (std::uint64_t(objectType) << 24) | (std::uint64_t(objectId) << 16) |
           (std::uint64_t(filterType) << 8) | std::uint64_t(filterId);
}

std::uint64_t MakeUnitKey(std::int32_t unitType, std::int32_t unitId) {
    return MakeObjectKey(0, unitType, unitId, 0, 0, 0, 0);
}

std::int32_t SettingsUnitType(std::int32_t objectModelUnitType) {
    // A code without a model gives a null pointer, which becomes 0, the code of
    // eRecordUnitType::None.
    const unit_model::UnitModel* model = unit_model::FindUnitModel(objectModelUnitType);
    return model != nullptr ? model->deviceType : 0;
}

}  // namespace Settings
