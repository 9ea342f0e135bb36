/*
 * Converts a preset between its own members and the unit's preset record, and uses that conversion
 * for its defaults and its validity check, so the record layout stays the one source of both.
 */
#include "conversion/settings/preset.h"

#include "conversion/settings/record_label.h"
#include "conversion/settings/text_rules.h"

namespace Settings {

void CPreset::SetDefaults() {
    sPreset record{};
    record::Initialise(preset_record::kLayout, record::AsBytes(record));
    FromRecord(record);
    // The record has no version, so FromRecord cannot set it.
    Version = kDefaultVersion;
}

bool CPreset::IsValid() const {
    // The check sees the texts as ToRecord cut them, and covers neither Version nor HexPackets.
    sPreset record{};
    ToRecord(record);
    return record::IsValid(preset_record::kLayout, record::AsBytes(record)) &&
           HasValidLabel(record);
}

void CPreset::ToRecord(sPreset& record) const {
    record = sPreset{};
    record.size = Size;
    SetLabel(record, Label);
    // The casts keep all 16 bits: 40000 in the record reads as -25536 in Length and is written
    // back as 40000.
    record.words = static_cast<std::uint16_t>(Length);
    record.pinHigh = YesMask;
    record.pinLow = NoMask;
    record.flag = State;
    PutFieldText(record.description, Description);
}

void CPreset::FromRecord(const sPreset& record) {
    Size = record.size;
    Label = Settings::Label(record);
    Length = static_cast<std::int16_t>(record.words);
    YesMask = record.pinHigh;
    NoMask = record.pinLow;
    State = record.flag;
    Description = unit_settings::FieldText(record.description);
}

}  // namespace Settings
