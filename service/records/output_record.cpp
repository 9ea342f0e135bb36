/*
 * Sets up, checks and byte-swaps an output's record by passing the field table kLayout to the
 * generic record functions. What the table cannot hold is added here: a name and gain that depend
 * on the unit's model, and the order of the limits.
 */
#include "service/records/output_record.h"

#include <string>

namespace output_record {

namespace {

constexpr std::uint8_t kMerqDeviceType = 3;
constexpr std::uint8_t kSarnDeviceType = 13;
constexpr int kMerqSpeaker = 9;
constexpr int kSarnSpeaker = 13;

}  // namespace

bool IsSpeakerOutput(std::uint8_t deviceType, int number) {
    return (deviceType == kMerqDeviceType && number == kMerqSpeaker) ||
           (deviceType == kSarnDeviceType && number == kSarnSpeaker);
}

}  // namespace output_record

void InitOutputRecord(sOutput& output, int number, std::uint8_t deviceType) {
    // The table's defaults go in first; run later, they would overwrite the speaker's gain.
    record::Initialise(output_record::kLayout, record::AsBytes(output));
    std::u16string name = u"Speaker";
    if (output_record::IsSpeakerOutput(deviceType, number)) {
        output.head.gain = output_record::kSpeakerGain;
    } else {
        const std::string text = "Output " + std::to_string(number);
        // The text is plain ASCII, so widening it char by char gives correct UTF-16.
        name.assign(text.begin(), text.end());
    }
    channel_record::SetText(output.head.name, std::size(output.head.name), name);
}

bool IsValidOutputRecord(const sOutput& output) {
    return record::IsValid(output_record::kLayout, record::AsBytes(output)) &&
           channel_record::HasOrderedLimits(output.head) && IsValidIOSubRecord(output.io);
}

void SwapOutputRecord(sOutput& output) {
    record::Swap(output_record::kLayout, record::AsBytes(output));
}
