#include "conversion/settings/preset.h"

#include "conversion/settings/record_label.h"
#include "conversion/settings/text_rules.h"

namespace Settings {

void CPreset::SetDefaults() {
    fw::_SPreset record{};
    record::Initialise(preset_settings::kLayout, record::AsBytes(record));
    FromRecord(record);
    Version = kDefaultVersion;
}

bool CPreset::IsValid() const {
    fw::_SPreset record{};
    ToRecord(record);
    return record::IsValid(preset_settings::kLayout, record::AsBytes(record)) &&
           HasValidLabel(record);
}

void CPreset::ToRecord(fw::_SPreset& record) const {
    record = fw::_SPreset{};
    record.size = Size;
    SetLabel(record, Label);
    record.length = Length;
    record.yesMask = YesMask;
    record.noMask = NoMask;
    record.state = State;
    PutFieldText(record.description, Description);
}

void CPreset::FromRecord(const fw::_SPreset& record) {
    Size = record.size;
    Label = Settings::Label(record);
    Length = record.length;
    YesMask = record.yesMask;
    NoMask = record.noMask;
    State = record.state;
    Description = unit_settings::FieldText(record.description);
}

}  // namespace Settings
