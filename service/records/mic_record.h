#pragma once

#include <cstddef>
#include <cstdint>

#include "service/records/input_record.h"

// The microphone input's record: the line input's record, then gating, echo and noise
// cancelling, push to talk, phantom power, the PA adaptive reference and the coarse gain. In a
// PUTGET block the four filter bands follow it.
#pragma pack(push, 1)

struct sMic {
    sInput line;
    std::uint8_t phantomPower;
    std::uint8_t chairman;
    std::uint16_t gateRatio;       // dB
    std::uint16_t gatingMode;      // eAutoManual
    std::uint16_t holdTime;        // hundredths of a second
    std::uint16_t offAttenuation;  // hundredths of a dB
    std::uint16_t decayRate;       // eRate
    std::uint8_t mixerSelect;      // gating group 1 to 8
    std::uint16_t ambientLevel;    // hundredths of a dB below 0
    std::uint8_t adaptiveAmbient;
    std::uint8_t paRefChannel;
    std::uint8_t paRefGroup;  // eGroup: 2, 6 (or 8) or 20
    std::uint8_t paAdaptiveMode;
    std::uint8_t gateOverride;
    std::uint8_t slvl;
    std::uint8_t aec;
    std::uint8_t nlp;       // eNLPType
    std::uint8_t ncDepth;   // dB
    std::uint8_t ncSelect;  // noise cancellation on
    std::uint8_t pushToTalk;
    std::int16_t pttThreshold;  // hundredths of a dB
    std::uint8_t coarseGain;    // eCoarseGain
};

#pragma pack(pop)

static_assert(sizeof(sMic) == 225);
static_assert(offsetof(sMic, paRefChannel) == 212);
static_assert(offsetof(sMic, coarseGain) == 224);

namespace mic_record {

inline constexpr std::size_t kFilterCount = 4;
// The record and its four bands, as a PUTGET block carries them.
inline constexpr std::size_t kBlockSize = sizeof(sMic) + 10 * kFilterCount;

inline constexpr record::Field kFields[] = {
    record::RecordSize(sizeof(sMic)),
    record::Sub(input_record::kBodyOffset, input_record::kBodyLayout),
    record::Switch(offsetof(sMic, phantomPower), 1),
    record::Switch(offsetof(sMic, chairman)),
    record::Value(offsetof(sMic, gateRatio), record::FieldKind::U16, 15, 0, 50),
    record::Value(offsetof(sMic, gatingMode), record::FieldKind::U16, 1, 1, 3),
    record::Value(offsetof(sMic, holdTime), record::FieldKind::U16, 30, 10, 800),
    record::Value(offsetof(sMic, offAttenuation), record::FieldKind::U16, 1200, 0, 6000),
    record::Value(offsetof(sMic, decayRate), record::FieldKind::U16, 2, 1, 3),
    record::Value(offsetof(sMic, mixerSelect), record::FieldKind::U8, 5, 1, 8),
    record::Value(offsetof(sMic, ambientLevel), record::FieldKind::U16, 3000, 0, 8000),
    record::Switch(offsetof(sMic, adaptiveAmbient), 1),
    record::Opaque(offsetof(sMic, paRefChannel), 2),  // checked as a pair
    record::Switch(offsetof(sMic, paAdaptiveMode), 1),
    record::Switch(offsetof(sMic, gateOverride)),
    record::Switch(offsetof(sMic, slvl)),
    record::Switch(offsetof(sMic, aec), 1),
    record::Value(offsetof(sMic, nlp), record::FieldKind::U8, 1, 0, 3),
    record::Value(offsetof(sMic, ncDepth), record::FieldKind::U8, 6, 6, 15),
    record::Switch(offsetof(sMic, ncSelect)),
    record::Switch(offsetof(sMic, pushToTalk)),
    record::Value(offsetof(sMic, pttThreshold), record::FieldKind::I16, -9000, -10000, 0),
    record::Value(offsetof(sMic, coarseGain), record::FieldKind::U8, 56, 0, 56),  // and a step
};
inline constexpr record::Layout kLayout{sizeof(sMic), kFields};
static_assert(record::IsWellFormed(kLayout));

// The highest channel a PA reference of `group` may name on a unit of `deviceType`: outputs by
// model (12 on device types 1 and 16, 9 on 3, 13 on 13, none elsewhere), four expansion-bus
// channels, expansion references or virtual references; 0 for a group that is no reference.
int MaxReferenceChannel(std::uint8_t deviceType, int group);
// The highest channel any reference group allows on the device type.
int MaxAnyReferenceChannel(std::uint8_t deviceType);
// Whether the pair is a reference the unit can take (channel from 1 to the group's highest).
bool IsValidReference(std::uint8_t deviceType, int channel, int group);
// One of the preamplifier steps 0, 7, 14, 21, 28, 35, 41, 50 and 56 dB.
bool IsCoarseGainStep(int gain);

}  // namespace mic_record

// Defaults for microphone `number` on a unit of `deviceType`: the line input's, the table's,
// and the PA reference output 12 (output 8 on the Merq, expansion-bus channel 1 on the Qz); the
// Mork (device type 16) has no echo canceller and starts with AEC and NLP off.
void InitMicRecord(sMic& mic, int number, std::uint8_t deviceType);
// The line input's rules, every field within its range, a coarse-gain step, a reference the
// unit takes; on the Mork AEC, NLP and noise cancellation off.
bool IsValidMicRecord(const sMic& mic, std::uint8_t deviceType);
// Between host and network order (the same operation both ways).
void SwapMicRecord(sMic& mic);
