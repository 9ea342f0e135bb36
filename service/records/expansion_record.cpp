/*
 * Sets up and checks expansion channel and reference records. The set-up functions apply the
 * layout's defaults first and then write the numbered names over them. The checks test the fields
 * against the layout, and a reference must also name an output that its group and the device type
 * allow.
 */
#include "service/records/expansion_record.h"

#include <string>

namespace {

constexpr int kLetterBase = 78;
constexpr std::int32_t kBusChannels = 12;
constexpr std::int32_t kVirtualRefs = 4;

std::u16string Widened(const std::string& text) {
    return {text.begin(), text.end()};
}

// The outputs a reference may take on a device type; 0 on types without outputs to offer.
std::int32_t ReferenceOutputs(std::uint8_t deviceType) {
    switch (deviceType) {
        case 1:
        case 16:
            return 12;
        case 3:
            return 9;
        case 2:
            return 2;
        case 13:
            return 13;
        default:
            return 0;
    }
}

}  // namespace

void InitEAudioRecord(sEAudioChannel& channel, int number) {
    record::Initialise(expansion_record::kAudioLayout, record::AsBytes(channel));
    // The number is added to 78 to get an ASCII letter: 1 gives 79, so the names are "From Exp. O"
    // and "To Exp. O", and 12 gives 90, "Z".
    const char letter = static_cast<char>(number + kLetterBase);
    channel_record::SetText(
        channel.name, channel_record::kTextCapacity, Widened(std::string("From Exp. ") + letter));
    channel_record::SetText(channel.outputName,
                            channel_record::kTextCapacity,
                            Widened(std::string("To Exp. ") + letter));
}

bool IsValidEAudioRecord(const sEAudioChannel& channel) {
    return record::IsValid(expansion_record::kAudioLayout, record::AsBytes(channel));
}

void InitERefRecord(sERefChannel& ref, int number) {
    record::Initialise(expansion_record::kRefLayout, record::AsBytes(ref));
    channel_record::SetText(
        ref.name, channel_record::kTextCapacity, Widened("Ebus Ref. " + std::to_string(number)));
}

bool IsValidERefSource(std::int32_t outputRef,
                       std::int32_t outputRefGroup,
                       std::uint8_t deviceType) {
    // Outputs count from 1, so a last output of 0 accepts none; group 2 thus fails on each type
    // that ReferenceOutputs does not list.
    auto within = [outputRef](std::int32_t last) { return outputRef >= 1 && outputRef <= last; };
    switch (outputRefGroup) {
        case 0:
            return outputRef == 0;
        case 20:
            // Device type 2 is refused here, yet may take outputs 1 to 12 of group 6 and 1 or 2 of
            // group 2.
            return deviceType != 2 && deviceType != 14 && within(kVirtualRefs);
        case 6:
            return within(kBusChannels);
        case 2:
            return within(ReferenceOutputs(deviceType));
        default:
            return false;
    }
}

bool IsValidERefRecord(const sERefChannel& ref, std::uint8_t deviceType) {
    return record::IsValid(expansion_record::kRefLayout, record::AsBytes(ref)) &&
           IsValidERefSource(ref.outputRef, ref.outputRefGroup, deviceType);
}
