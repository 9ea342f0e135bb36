/*
 * Fills, checks and byte-swaps a line input's record from one layout.
 */
#include "service/records/input_record.h"

#include <string>

namespace input_record {

// Kept apart from InitInputRecord because the microphone's record starts with the same head and
// takes the same name.
void SetDefaultName(sChannelHead& head, int number) {
    const std::string name = "Input " + std::to_string(number);
    channel_record::SetText(
        head.name, channel_record::kTextCapacity, std::u16string(name.begin(), name.end()));
}

}  // namespace input_record

void InitInputRecord(sInput& input, int number) {
    record::Initialise(input_record::kLayout, record::AsBytes(input));
    // The name depends on the number, so it is written after the layout's fixed defaults.
    input_record::SetDefaultName(input.head, number);
}

bool IsValidInputRecord(const sInput& input) {
    return record::IsValid(input_record::kLayout, record::AsBytes(input)) &&
           channel_record::HasOrderedLimits(input.head);
}

void SwapInputRecord(sInput& input) {
    record::Swap(input_record::kLayout, record::AsBytes(input));
}
