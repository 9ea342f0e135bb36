#pragma once

#include "service/records/channel_record.h"

// The fader's record: the channel head alone (45 bytes), which the telephone transmit channel
// shares. Host order in memory; network order on the wire.
namespace fader_record {

inline constexpr record::Field kFields[] = {
    record::RecordSize(sizeof(sChannelHead)),
    record::Sub(channel_record::kHeadBodyOffset, channel_record::kHeadBodyLayout),
};
inline constexpr record::Layout kLayout{sizeof(sChannelHead), kFields};
static_assert(record::IsWellFormed(kLayout));

}  // namespace fader_record

// Defaults for fader `number`: "Fader <number>", unmuted, gain 0, limits 20 and -65 dB.
void InitFaderRecord(sChannelHead& fader, int number);
// Size at least 45, mute below 2, gain and limits within -65 to 20 dB, Min not above Max.
bool IsValidFaderRecord(const sChannelHead& fader);
