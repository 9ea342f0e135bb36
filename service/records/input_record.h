#pragma once

#include <cstddef>
#include <cstdint>

#include "service/records/channel_record.h"

// The line input's record: the channel head, the attached-device sub-record and the automatic
// gain control. Its layout after the size word is the first part of the microphone's record.
#pragma pack(push, 1)

struct sAGCSubRecord {
    std::uint8_t on;        // 0 off, 1 on
    std::int8_t threshold;  // dB
    std::int8_t target;     // dB
    std::uint16_t attack;   // tens of ms
    std::uint16_t maxGain;  // hundredths of a dB
};

struct sInput {
    sChannelHead head;
    sIOSubRecord io;
    sAGCSubRecord agc;
};

#pragma pack(pop)

static_assert(sizeof(sAGCSubRecord) == 7);
static_assert(sizeof(sInput) == 196);

namespace input_record {

// AGC off, threshold -25 dB, target 0 dB, attack 2 s, maximum gain 6 dB.
inline constexpr record::Field kAGCFields[] = {
    record::Switch(offsetof(sAGCSubRecord, on)),
    record::Value(offsetof(sAGCSubRecord, threshold), record::FieldKind::I8, -25, -50, 0),
    record::Value(offsetof(sAGCSubRecord, target), record::FieldKind::I8, 0, -30, 20),
    record::Value(offsetof(sAGCSubRecord, attack), record::FieldKind::U16, 200, 10, 1000),
    record::Value(offsetof(sAGCSubRecord, maxGain), record::FieldKind::U16, 600, 0, 1800),
};
inline constexpr record::Layout kAGCLayout{sizeof(sAGCSubRecord), kAGCFields};
static_assert(record::IsWellFormed(kAGCLayout));

// The record after its size word (offsets relative to offset 4), shared with the microphone.
inline constexpr std::size_t kBodyOffset = channel_record::kHeadBodyOffset;
inline constexpr record::Field kBodyFields[] = {
    record::Sub(0, channel_record::kHeadBodyLayout),
    record::Sub(offsetof(sInput, io) - kBodyOffset, channel_record::kIOSubRecordLayout),
    record::Sub(offsetof(sInput, agc) - kBodyOffset, kAGCLayout),
};
inline constexpr record::Layout kBodyLayout{sizeof(sInput) - kBodyOffset, kBodyFields};
static_assert(record::IsWellFormed(kBodyLayout));

inline constexpr record::Field kFields[] = {
    record::RecordSize(sizeof(sInput)),
    record::Sub(kBodyOffset, kBodyLayout),
};
inline constexpr record::Layout kLayout{sizeof(sInput), kFields};
static_assert(record::IsWellFormed(kLayout));

// "Input <number>", the name of line inputs and microphones.
void SetDefaultName(sChannelHead& head, int number);

}  // namespace input_record

// Defaults for line input `number`: "Input <number>", the channel defaults, the AGC defaults.
void InitInputRecord(sInput& input, int number);
// Size at least 196, every field within its range, maximum not below minimum.
bool IsValidInputRecord(const sInput& input);
// Between host and network order (the same operation both ways).
void SwapInputRecord(sInput& input);
