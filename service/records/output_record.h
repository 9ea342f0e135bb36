#pragma once

#include <cstdint>

#include "service/records/channel_record.h"

// The output's record: the channel head, the attached-device sub-record and the NOM switch.
// The unit of storage, documents, the clipboard and PUTGET exchange.
#pragma pack(push, 1)

struct sOutput {
    sChannelHead head;
    sIOSubRecord io;
    std::uint8_t nom;  // 0 off, 1 on
};

#pragma pack(pop)

static_assert(sizeof(sOutput) == 190);

namespace output_record {

inline constexpr record::Field kFields[] = {
    record::RecordSize(sizeof(sOutput)),
    record::Sub(channel_record::kHeadBodyOffset, channel_record::kHeadBodyLayout),
    record::Sub(offsetof(sOutput, io), channel_record::kIOSubRecordLayout),
    record::Switch(offsetof(sOutput, nom), 1),
};
inline constexpr record::Layout kLayout{sizeof(sOutput), kFields};
static_assert(record::IsWellFormed(kLayout));

// Gain of an output named "Speaker": -10 dB.
inline constexpr std::int16_t kSpeakerGain = -1000;

// Whether output `number` of a unit of this device type is its loudspeaker output: output 9 of
// the Merq (device type 3) and output 13 of the Sarn (device type 13).
bool IsSpeakerOutput(std::uint8_t deviceType, int number);

}  // namespace output_record

// Defaults for output `number` (from 1) of a unit of `deviceType`: "Output <number>" with gain 0,
// or "Speaker" with gain -10 dB; mute off, limits 20 and -65 dB, sub-record zero, NOM on.
void InitOutputRecord(sOutput& output, int number, std::uint8_t deviceType);
// Size at least 190, switches below 2, gains and limits within -65 to 20 dB, maximum not below
// minimum.
bool IsValidOutputRecord(const sOutput& output);
// Between host and network order (the same operation both ways).
void SwapOutputRecord(sOutput& output);
