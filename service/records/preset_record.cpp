/*
 * Sets up, checks and byte-swaps a preset's record; a size larger than the struct's is accepted, a
 * smaller one refused.
 */
#include "service/records/preset_record.h"

void InitPresetRecord(sPreset& preset) {
    record::Initialise(preset_record::kLayout, record::AsBytes(preset));
}

bool IsValidPresetRecord(const sPreset& preset) {
    return preset.size >= sizeof(sPreset) && preset.flag < 2;
}

void SwapPresetRecord(sPreset& preset) {
    record::Swap(preset_record::kLayout, record::AsBytes(preset));
}
