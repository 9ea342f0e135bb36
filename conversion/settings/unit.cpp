#include "conversion/settings/unit.h"

namespace Settings {

CUnit::CUnit(eRecordUnitType model) : UnitType(static_cast<std::int32_t>(model)) {
    GPIO.SetUnitType(UnitType);
    Matrix.UnitType = UnitType;
    SignalGenerator.UnitType = UnitType;
    UnitValues.UnitType = UnitType;
    // Sizes, default routing and default unit values follow the model.
    Matrix.SetDefaults();
    SignalGenerator.SetDefaults();
    UnitValues.SetDefaults();
    // TODO(#49): fill both GPIO command sets from the model's default pin table.
}

}  // namespace Settings
