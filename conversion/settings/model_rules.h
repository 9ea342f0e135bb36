#pragma once

#include <cstdint>
#include <string_view>

// What the settings model rules differently for each unit model, where the service's records say
// nothing or say otherwise: keyed by record unit type code, with one row for every other code.
namespace Settings {

struct ModelRules {
    std::int32_t unitType;
    // The microphone's default PA and echo-canceller reference.
    std::uint8_t micRefChannel;
    std::uint8_t micRefGroup;
    // Models whose microphones have no echo canceller: EchoCancel, NLP and NCSel stay 0.
    bool noEchoCanceller;
    // The highest output (group 2) a microphone may take as its reference; 0 refuses group 2.
    std::uint8_t micRefOutputs;
    // Whether a microphone may take a virtual reference (group 20).
    bool micRefVirtual;
    // The highest output (group 2) an expansion-bus reference may follow; 0 refuses group 2.
    std::uint8_t ebusRefOutputs;
    // Whether an expansion-bus reference may follow a virtual reference (group 20).
    bool ebusRefVirtual;
    // Amplifier models: amplifier references (groups 23, 24), amplifier virtual references and
    // multi-channel groups.
    bool amplifier;
    // Virtual references must name an output below this; 0: the model has none.
    std::uint8_t virtualRefOutputLimit;
    // The signal generator's default group, and the channels it may feed: microphones (group 3)
    // 1 to sigGenMics, inputs (group 1) 1 to sigGenInputs, line inputs (group 7) the inputs
    // after the microphones.
    std::uint8_t sigGenGroup;
    std::uint8_t sigGenMics;
    std::uint8_t sigGenInputs;
};

// The row of the model; the row of every other code for an unknown one.
const ModelRules& FindModelRules(std::int32_t unitType);

// The service's device type of a unit of this code: the service numbers the models it knows as
// the settings tree does; 0 for a code outside 0-255.
std::uint8_t ServiceDeviceType(std::int32_t unitType);

// Whether a microphone may take channel c of group g as its PA and echo-canceller reference.
bool IsValidMicReference(std::int32_t unitType, int channel, int group);

// Whether an expansion-bus reference may follow channel c of group g: none (0 with channel 0),
// an output, a bus channel, a virtual reference or, on amplifier models, an amplifier reference.
bool IsValidEbusReference(std::int32_t unitType, int channel, int group);

// Whether the signal generator may feed channel c of group g (3, 1 or 7) on this model.
bool IsValidSigGenChannel(std::int32_t unitType, int channel, int group);

// The label rule: none of the first 16 characters of the text is '^' or '|'.
bool IsValidLabel(std::u16string_view label);

}  // namespace Settings
