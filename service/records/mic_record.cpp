/*
 * Fills, checks and swaps a microphone's record, adding rules that depend on the device type to
 * those of the layout. The type and the group decide how far reference channels go, with 0 for a
 * group that offers none, and the record check builds on that limit. The defaults set for a type
 * must therefore stay within the same limits. Checks read the record in host order.
 */
#include "service/records/mic_record.h"

#include <algorithm>
#include <array>

#include "service/idl/object_types.h"

namespace mic_record {

namespace {

constexpr std::uint8_t kJyrDeviceType = 1;
constexpr std::uint8_t kMerqDeviceType = 3;
constexpr std::uint8_t kQzDeviceType = 10;
constexpr std::uint8_t kSarnDeviceType = 13;
constexpr std::uint8_t kMorkDeviceType = 16;
constexpr int kReferenceBusChannels = 4;

// The steps are uneven (35, 41, 50, 56), so a gain is looked up here rather than tested as a
// multiple.
constexpr std::array<int, 9> kCoarseGainSteps{0, 7, 14, 21, 28, 35, 41, 50, 56};
constexpr std::array<int, 4> kReferenceGroups{grp_O, grp_E, grp_A, grp_V};

int MaxReferenceOutput(std::uint8_t deviceType) {
    switch (deviceType) {
        case kJyrDeviceType:
        case kMorkDeviceType:
            return 12;
        case kMerqDeviceType:
            return 9;
        case kSarnDeviceType:
            return 13;
        default:
            return 0;
    }
}

}  // namespace

int MaxReferenceChannel(std::uint8_t deviceType, int group) {
    switch (group) {
        case grp_O:
            return MaxReferenceOutput(deviceType);
        case grp_E:
        case grp_A:
        case grp_V:
            return kReferenceBusChannels;
        default:
            return 0;
    }
}

// Device type 3 gives 9, from its outputs; type 10 has no outputs to offer and gives 4, from the
// other groups.
int MaxAnyReferenceChannel(std::uint8_t deviceType) {
    int highest = 0;
    for (const int group : kReferenceGroups) {
        highest = std::max(highest, MaxReferenceChannel(deviceType, group));
    }
    return highest;
}

bool IsValidReference(std::uint8_t deviceType, int channel, int group) {
    // Channels start at 1, so a maximum of 0 rejects every channel of the group.
    return channel >= 1 && channel <= MaxReferenceChannel(deviceType, group);
}

bool IsCoarseGainStep(int gain) {
    return std::find(kCoarseGainSteps.begin(), kCoarseGainSteps.end(), gain) !=
           kCoarseGainSteps.end();
}

}  // namespace mic_record

void InitMicRecord(sMic& mic, int number, std::uint8_t deviceType) {
    record::Initialise(mic_record::kLayout, record::AsBytes(mic));
    input_record::SetDefaultName(mic.line.head, number);
    mic.paRefChannel = 12;
    mic.paRefGroup = grp_O;
    if (deviceType == mic_record::kMerqDeviceType) {
        // Channel 12 would exceed this type's 9 outputs.
        mic.paRefChannel = 8;
    } else if (deviceType == mic_record::kQzDeviceType) {
        // This type allows no channel of grp_O, so both the channel and the group change.
        mic.paRefChannel = 1;
        mic.paRefGroup = grp_E;
    } else if (deviceType == mic_record::kMorkDeviceType) {
        // IsValidMicRecord rejects this type's record when either field is nonzero.
        mic.aec = 0;
        mic.nlp = 0;
    }
}

bool IsValidMicRecord(const sMic& mic, std::uint8_t deviceType) {
    if (!record::IsValid(mic_record::kLayout, record::AsBytes(mic)) ||
        !channel_record::HasOrderedLimits(mic.line.head) ||
        !mic_record::IsCoarseGainStep(mic.coarseGain) ||
        !mic_record::IsValidReference(deviceType, mic.paRefChannel, mic.paRefGroup)) {
        return false;
    }
    // The Mork's microphones have no echo canceller or noise cancellation.
    return deviceType != mic_record::kMorkDeviceType ||
           (mic.aec == 0 && mic.nlp == 0 && mic.ncSelect == 0);
}

void SwapMicRecord(sMic& mic) {
    record::Swap(mic_record::kLayout, record::AsBytes(mic));
}
