#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The six unit models the service knows, as data: their unit types (object types 50 to 55),
// the device types their packets carry, their names and what each one holds. The unit object
// builds its children from these counts; the command table derives its per-model channel
// ranges from them.
namespace unit_model {

// How many objects of each kind a model holds. Line inputs are numbered after the microphones,
// from firstLine.
struct ChannelCounts {
    int mics = 0;
    int lines = 0;
    int firstLine = 1;
    int outputs = 0;
    int processing = 0;
    int gating = 0;
    int faders = 0;
    int virtualRefs = 0;
    int telcoRx = 0;
    int telcoTx = 0;
    int phoneBook = 0;
    int expansionAudio = 0;
    int expansionRefs = 0;
    int presets = 0;
    int macros = 0;
    int gpio = 0;
    int signalGenerator = 0;
    int timedEvents = 0;
    // Counted on every model, but the web designer belongs to the site, not the unit.
    int web = 0;
    int matrix = 0;
    int gpioPorts = 0;
};

struct UnitModel {
    std::int32_t unitType = 0;     // eObjectType, 50 to 55
    std::uint8_t deviceType = 0;   // in every packet of the model
    char unitCharacter = 0;        // the model's character in text commands
    std::string_view typeName;     // the unit object's type name once typed
    std::string_view displayName;  // UnitTypeName
    std::uint8_t maxDeviceId = 0;  // device ids 0 to this
    ChannelCounts counts;
};

// Counts of a unit whose model is not (yet) known: nothing, first line input 1.
inline constexpr ChannelCounts kNoModelCounts{};

// The six models in unit-type order.
std::span<const UnitModel> UnitModels();

// The model of a unit type or of a device type; null for any other value.
const UnitModel* FindUnitModel(std::int32_t unitType);
const UnitModel* FindUnitModelByDeviceType(std::uint32_t deviceType);

// The counts of a unit type; kNoModelCounts for any other value.
const ChannelCounts& CountsOf(std::int32_t unitType);

}  // namespace unit_model
