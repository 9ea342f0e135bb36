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
constexpr std::size_t kLabelCharacters = 16;

// unit type, reference channel and group, no echo canceller, reference outputs, virtual
// reference allowed, amplifier, virtual reference output limit, signal generator group,
// microphones and inputs.
constexpr std::array kModels{
    ModelRules{UnitTypeCode(T::Jyr), 12, kOutputGroup, false, 12, true, false, 13, 3, 8, 12},
    ModelRules{UnitTypeCode(T::Plux), 12, kOutputGroup, false, 0, true, false, 0, 1, 0, 2},
    ModelRules{UnitTypeCode(T::Merq), 8, kOutputGroup, false, 9, true, false, 10, 3, 4, 8},
    ModelRules{UnitTypeCode(T::Qz), 1, kExpansionGroup, false, 0, false, false, 0, 3, 8, 12},
    ModelRules{UnitTypeCode(T::Sarn), 12, kOutputGroup, false, 13, true, false, 14, 3, 8, 12},
    ModelRules{UnitTypeCode(T::Nirv), 12, kOutputGroup, false, 0, true, false, 0, 1, 0, 2},
    ModelRules{UnitTypeCode(T::Kasdre), 12, kOutputGroup, true, 12, true, false, 13, 3, 8, 12},
    ModelRules{UnitTypeCode(T::Dulve), 4, kAmplifierGroup, false, 8, true, true, 9, 3, 8, 12},
    ModelRules{UnitTypeCode(T::Lumbrek), 4, kAmplifierGroup, true, 8, true, true, 9, 3, 8, 12},
};

constexpr ModelRules kOtherModel{0, 12, kOutputGroup, false, 0, true, false, 0, 3, 0, 0};

}  // namespace

const ModelRules& FindModelRules(std::int32_t unitType) {
    const auto found = std::find_if(kModels.begin(), kModels.end(), [unitType](const auto& row) {
        return row.unitType == unitType;
    });
    return found == kModels.end() ? kOtherModel : *found;
}

std::uint8_t ServiceDeviceType(std::int32_t unitType) {
    return unitType >= 0 && unitType <= 0xFF ? static_cast<std::uint8_t>(unitType) : 0;
}

bool IsValidMicReference(std::int32_t unitType, int channel, int group) {
    const ModelRules& model = FindModelRules(unitType);
    int highest = 0;
    switch (group) {
        case kOutputGroup:
            highest = model.micRefOutputs;
            break;
        case kExpansionGroup:
        case kExpansionReferenceGroup:
            highest = kMaxExpansionReference;
            break;
        case kVirtualReferenceGroup:
            highest = model.micRefVirtual ? kMaxBusReference : 0;
            break;
        case kAmplifierGroup:
        case kAmplifierReferenceGroup:
            highest = model.amplifier ? kMaxBusReference : 0;
            break;
        default:
            break;
    }
    return channel >= 1 && channel <= highest;
}

bool IsValidSigGenChannel(std::int32_t unitType, int channel, int group) {
    const ModelRules& model = FindModelRules(unitType);
    switch (group) {
        case kMicGroup:
            return channel >= 1 && channel <= model.sigGenMics;
        case kInputGroup:
            return channel >= 1 && channel <= model.sigGenInputs;
        case kLineInputGroup:
            return channel > model.sigGenMics && channel <= model.sigGenInputs;
        default:
            return false;
    }
}

bool IsValidLabel(std::u16string_view label) {
    return label.substr(0, kLabelCharacters).find_first_of(u"^|") == std::u16string_view::npos;
}

}  // namespace Settings
