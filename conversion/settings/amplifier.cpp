/*
 * Fills the amplifier records with defaults and tests them, both from the tables in
 * amplifier_records.h, and adds the checks that single fields cannot express: the label, the order
 * of the limits and the model.
 */
#include "conversion/settings/amplifier.h"

#include <string>

#include "conversion/settings/model_rules.h"
#include "conversion/settings/record_label.h"

namespace Settings {

void CPowerAmp::SetDefaults() {
    record::Initialise(power_amp_record::kLayout, record::AsBytes(Record));
    // Reads Index now, so a number assigned later needs another call to reach the label.
    const std::string name = "PowerAmp " + std::to_string(Index);
    SetLabel(Record, std::u16string(name.begin(), name.end()));
}

bool CPowerAmp::IsValid() const {
    return record::IsValid(power_amp_record::kLayout, record::AsBytes(Record)) &&
           HasValidLabel(Record) && channel_record::HasOrderedLimits(Record.head);
}

void CMultiChannel::SetDefaults() {
    record::Initialise(multi_channel_record::kLayout, record::AsBytes(Record));
}

bool CMultiChannel::IsValid() const {
    return FindModelRules(UnitType).amplifier &&
           record::IsValid(multi_channel_record::kLayout, record::AsBytes(Record)) &&
           Record.min <= Record.max;
}

}  // namespace Settings
