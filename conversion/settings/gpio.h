#pragma once

#include <cstdint>

#include "conversion/settings/pending_records.h"
#include "conversion/settings/serialize_base.h"

namespace Settings {

// The GPIO port of a unit: the commands run when a pin goes to state 1 (Low) and those run
// when it goes to state 0 (High).
class CGPIO : public CSerializeBase {
  public:
    CGPIOCommands Low;
    CGPIOCommands High;
    // The record unit type code of the unit; set through SetUnitType.
    std::int32_t UnitType = 0;

    // Stores the unit type and gives it to both command sets.
    void SetUnitType(std::int32_t unitType) {
        UnitType = unitType;
        Low.UnitType = unitType;
        High.UnitType = unitType;
    }
};

}  // namespace Settings
