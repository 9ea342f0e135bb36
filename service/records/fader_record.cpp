/*
 * Builds and checks a fader's record from its layout table, with the Min and Max limits compared
 * separately because one field's range cannot relate two fields.
 */
#include "service/records/fader_record.h"

#include <string>

void InitFaderRecord(sChannelHead& fader, int number) {
    record::Initialise(fader_record::kLayout, record::AsBytes(fader));
    const std::string name = "Fader " + std::to_string(number);
    channel_record::SetText(
        fader.name, channel_record::kTextCapacity, std::u16string(name.begin(), name.end()));
}

bool IsValidFaderRecord(const sChannelHead& fader) {
    return record::IsValid(fader_record::kLayout, record::AsBytes(fader)) &&
           channel_record::HasOrderedLimits(fader);
}
