/*
 * Turns an object type number into display text: 22 is answered directly, other numbers are looked
 * up among the unit models.
 */
#include "service/objects/service_texts.h"

#include "service/codec/unit_models.h"

namespace core {

std::string_view UnitTypeName(std::int32_t objectType) {
    constexpr std::int32_t kUnitObj = 22;
    if (objectType == kUnitObj) {
        return "QVX Unit";
    }
    const unit_model::UnitModel* model = unit_model::FindUnitModel(objectType);
    return model ? model->displayName : "Unknown Type";
}

}  // namespace core
