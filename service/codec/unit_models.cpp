/*
 * Holds the fixed table of unit models and finds a row by unit type or by device type. The table
 * is constant data built at compile time, so the lookups share no changing state and need no
 * set-up call. They hand out pointers and references into the table itself, which stay valid for
 * the whole run. CountsOf builds on the unit-type lookup and puts a default set of counts in place
 * of a missing model.
 */
#include "service/codec/unit_models.h"

#include <array>

namespace unit_model {

namespace {

// What every model holds the same number of; the first eleven counts are the model's own.
constexpr ChannelCounts Counts(ChannelCounts own) {
    // These are written after the caller's values, so one of these counts given in a table row is
    // overwritten; a row cannot differ in them without a change here.
    own.expansionAudio = 12;
    own.expansionRefs = 4;
    own.presets = 32;
    own.macros = 255;
    own.gpio = 1;
    own.signalGenerator = 1;
    own.timedEvents = 1;
    own.web = 1;
    own.matrix = 1;
    own.gpioPorts = 2;
    return own;
}

// Rows are filled by position, so unit type and device type, both plain numbers, must not be
// swapped. The unit character is the device type as one digit that runs on into letters: 3 is '3',
// 10 is 'A', 16 is 'G'. firstLine is mics + 1 in every row, such as 9 for 8.
constexpr std::array<UnitModel, 6> kModels{{
    {50,
     3,
     '3',
     "DovranceMerq",
     "Dovrance Merq",
     7,
     Counts({.mics = 4,
             .lines = 4,
             .firstLine = 5,
             .outputs = 9,
             .processing = 4,
             .gating = 8,
             .faders = 4,
             .virtualRefs = 4,
             .telcoRx = 1,
             .telcoTx = 1,
             .phoneBook = 1})},
    {51,
     1,
     '1',
     "DovranceJyr",
     "Dovrance Jyr",
     7,
     Counts({.mics = 8,
             .lines = 4,
             .firstLine = 9,
             .outputs = 12,
             .processing = 8,
             .gating = 8,
             .faders = 4,
             .virtualRefs = 4,
             .telcoRx = 0,
             .telcoTx = 0,
             .phoneBook = 0})},
    {52,
     2,
     '2',
     "DovrancePlux",
     "Dovrance Plux",
     15,
     Counts({.mics = 0,
             .lines = 2,
             .firstLine = 1,
             .outputs = 2,
             .processing = 0,
             .gating = 0,
             .faders = 0,
             .virtualRefs = 0,
             .telcoRx = 1,
             .telcoTx = 1,
             .phoneBook = 1})},
    {53,
     10,
     'A',
     "DovranceQz",
     "Dovrance QZ",
     7,
     Counts({.mics = 8,
             .lines = 4,
             .firstLine = 9,
             .outputs = 0,
             .processing = 8,
             .gating = 8,
             .faders = 4,
             .virtualRefs = 0,
             .telcoRx = 0,
             .telcoTx = 0,
             .phoneBook = 0})},
    {54,
     13,
     'D',
     "DovranceSarn",
     "Dovrance Sarn",
     7,
     Counts({.mics = 8,
             .lines = 4,
             .firstLine = 9,
             .outputs = 13,
             .processing = 8,
             .gating = 8,
             .faders = 4,
             .virtualRefs = 4,
             .telcoRx = 1,
             .telcoTx = 1,
             .phoneBook = 1})},
    {55,
     16,
     'G',
     "DovranceMork",
     "Dovrance Mork",
     7,
     Counts({.mics = 8,
             .lines = 4,
             .firstLine = 9,
             .outputs = 12,
             .processing = 8,
             .gating = 8,
             .faders = 4,
             .virtualRefs = 4,
             .telcoRx = 0,
             .telcoTx = 0,
             .phoneBook = 0})},
}};

}  // namespace

std::span<const UnitModel> UnitModels() {
    return kModels;
}

const UnitModel* FindUnitModel(std::int32_t unitType) {
    for (const UnitModel& model : kModels) {
        if (model.unitType == unitType) {
            return &model;
        }
    }
    return nullptr;
}

const UnitModel* FindUnitModelByDeviceType(std::uint32_t deviceType) {
    for (const UnitModel& model : kModels) {
        // Compared at full width, so 259 does not pass for device type 3.
        if (model.deviceType == deviceType) {
            return &model;
        }
    }
    return nullptr;
}

const ChannelCounts& CountsOf(std::int32_t unitType) {
    const UnitModel* model = FindUnitModel(unitType);
    // Both choices are stored objects, so the returned reference never refers to a temporary.
    return model ? model->counts : kNoModelCounts;
}

}  // namespace unit_model
