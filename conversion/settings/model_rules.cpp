/*
 * Decides which channels and groups a reference or the signal generator may use on a unit model,
 * and which labels are allowed. The two reference checks look the model up with FindModelRules,
 * put its limits into a ReferenceSources and let HighestReference turn the group into one upper
 * bound for the channel. The signal generator check reads its limits straight from the model's
 * row. The tables are constants and nothing is kept between calls, so the checks can run in any
 * order.
 */
#include "conversion/settings/model_rules.h"

#include <algorithm>
#include <array>

#include "conversion/settings/object_key.h"

namespace Settings {

namespace {

using T = eRecordUnitType;

constexpr std::uint8_t kInputGroup = 1;
constexpr std::uint8_t kOutputGroup = 2;
constexpr std::uint8_t kMicGroup = 3;
constexpr std::uint8_t kLineInputGroup = 7;
constexpr std::uint8_t kExpansionGroup = 6;
constexpr std::uint8_t kExpansionReferenceGroup = 8;
constexpr std::uint8_t kVirtualReferenceGroup = 20;
constexpr std::uint8_t kAmplifierGroup = 23;
constexpr std::uint8_t kAmplifierReferenceGroup = 24;
constexpr int kMaxExpansionReference = 8;
constexpr int kMaxBusReference = 4;
constexpr int kMaxEbusChannel = 18;
constexpr std::size_t kLabelCharacters = 16;
constexpr int kNoReferenceGroup = 0;

// unit type, reference channel and group, no echo canceller, reference outputs, virtual
// reference allowed, expansion-bus reference outputs, its virtual reference allowed, amplifier,
// virtual reference output limit, signal generator group, microphones and inputs.
// clang-format off
constexpr std::array kModels{
    ModelRules{UnitTypeCode(T::Jyr),     12, kOutputGroup,    false, 12, true,  12, true,  false, 13, 3, 8, 12},
    ModelRules{UnitTypeCode(T::Plux),    12, kOutputGroup,    false, 0,  true,  2,  false, false, 0,  1, 0, 2},
    ModelRules{UnitTypeCode(T::Merq),    8,  kOutputGroup,    false, 9,  true,  9,  true,  false, 10, 3, 4, 8},
    ModelRules{UnitTypeCode(T::Qz),      1,  kExpansionGroup, false, 0,  false, 0,  true,  false, 0,  3, 8, 12},
    ModelRules{UnitTypeCode(T::Sarn),    12, kOutputGroup,    false, 13, true,  13, true,  false, 14, 3, 8, 12},
    ModelRules{UnitTypeCode(T::Nirv),    12, kOutputGroup,    false, 0,  true,  2,  false, false, 0,  1, 0, 2},
    ModelRules{UnitTypeCode(T::Kasdre),  12, kOutputGroup,    true,  12, true,  12, true,  false, 13, 3, 8, 12},
    ModelRules{UnitTypeCode(T::Dulve),   4,  kAmplifierGroup, false, 8,  true,  8,  true,  true,  9,  3, 8, 12},
    ModelRules{UnitTypeCode(T::Lumbrek), 4,  kAmplifierGroup, true,  8,  true,  8,  true,  true,  9,  3, 8, 12},
};
// clang-format on

constexpr ModelRules kOtherModel{0, 12, kOutputGroup, false, 0, true, 0, true, false, 0, 3, 0, 0};

// How many channels of each group a kind of reference may follow on a model.
struct ReferenceSources {
    // A 0 here refuses the whole group, because channels count from 1.
    int outputs;
    int expansionChannels;
    int expansionReferences;
    bool virtualReferences;
};

// The highest channel of the group the reference may follow; 0 for a group it may not.
int HighestReference(const ModelRules& model, const ReferenceSources& sources, int group) {
    // Groups that the model or this kind of reference does not offer end up at 0, as unknown
    // groups do, so callers need no separate test for them. On Dulve, an amplifier model, group 23
    // gives 4; on Jyr it gives 0.
    switch (group) {
        case kOutputGroup:
            return sources.outputs;
        case kExpansionGroup:
            return sources.expansionChannels;
        case kExpansionReferenceGroup:
            return sources.expansionReferences;
        case kVirtualReferenceGroup:
            return sources.virtualReferences ? kMaxBusReference : 0;
        case kAmplifierGroup:
        case kAmplifierReferenceGroup:
            return model.amplifier ? kMaxBusReference : 0;
        default:
            return 0;
    }
}

}  // namespace

const ModelRules& FindModelRules(std::int32_t unitType) {
    const auto found = std::find_if(kModels.begin(), kModels.end(), [unitType](const auto& row) {
        return row.unitType == unitType;
    });
    // Both results are constants of this file, so the reference stays valid. The fallback row
    // carries unitType 0, not the code that was asked for.
    return found == kModels.end() ? kOtherModel : *found;
}

std::uint8_t ServiceDeviceType(std::int32_t unitType) {
    // The range is tested before the cast, which would otherwise drop the high bits and turn 257
    // into 1, the code of another model.
    return unitType >= 0 && unitType <= 0xFF ? static_cast<std::uint8_t>(unitType) : 0;
}

bool IsValidMicReference(std::int32_t unitType, int channel, int group) {
    const ModelRules& model = FindModelRules(unitType);
    const ReferenceSources sources{
        model.micRefOutputs, kMaxExpansionReference, kMaxExpansionReference, model.micRefVirtual};
    // The lower bound matters as much as the upper one: without it channel 0 would pass for a
    // refused group, whose bound is 0. On Merq, output 9 is accepted and output 10 is not.
    return channel >= 1 && channel <= HighestReference(model, sources, group);
}

bool IsValidEbusReference(std::int32_t unitType, int channel, int group) {
    // No reference has to be settled first, since HighestReference gives 0 for group 0 and the
    // test below would then refuse channel 0 as well.
    if (group == kNoReferenceGroup) {
        return channel == 0;
    }
    const ModelRules& model = FindModelRules(unitType);
    // Unlike a microphone, a bus reference may reach expansion channel 18 but takes nothing from
    // group 8, hence the 0.
    const ReferenceSources sources{model.ebusRefOutputs, kMaxEbusChannel, 0, model.ebusRefVirtual};
    return channel >= 1 && channel <= HighestReference(model, sources, group);
}

bool IsValidSigGenChannel(std::int32_t unitType, int channel, int group) {
    const ModelRules& model = FindModelRules(unitType);
    switch (group) {
        case kMicGroup:
            return channel >= 1 && channel <= model.sigGenMics;
        case kInputGroup:
            return channel >= 1 && channel <= model.sigGenInputs;
        case kLineInputGroup:
            // Line inputs keep their input numbers, which run on from the microphones: with 4
            // microphones and 8 inputs, as on Merq, channels 5 to 8 pass.
            return channel > model.sigGenMics && channel <= model.sigGenInputs;
        default:
            return false;
    }
}

bool IsValidLabel(std::u16string_view label) {
    // A label shorter than 16 characters is searched whole, and an empty one passes.
    return label.substr(0, kLabelCharacters).find_first_of(u"^|") == std::u16string_view::npos;
}

}  // namespace Settings
