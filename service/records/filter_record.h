#pragma once

#include <cstddef>
#include <cstdint>

#include "service/store/record_layout.h"

// One equaliser band as the unit exchanges it: 10 bytes, host order in memory, network order on
// the wire (inside its owner's PUTGET record and in FILTER packets).
#pragma pack(push, 1)

struct sFilterBand {
    std::uint32_t frequency;  // hundredths of a Hz
    std::int16_t gainSlope;   // hundredths of a dB (the slope for the crossovers)
    std::uint16_t bandwidth;  // hundredths
    std::uint8_t type;        // eFilterType
    std::uint8_t enabled;     // 1 when the band is in the signal path
};

#pragma pack(pop)

static_assert(sizeof(sFilterBand) == 10);

namespace filter_record {

inline constexpr std::uint32_t kMaxFrequency = 2000000;  // 20 kHz
inline constexpr std::int16_t kMinGainSlope = -8000;
inline constexpr std::int16_t kMaxGainSlope = 2400;
inline constexpr std::uint16_t kMaxBandwidth = 500;
inline constexpr std::uint8_t kMaxType = 11;

// Every field zero but the band, which is in.
inline constexpr record::Field kFields[] = {
    record::Value(offsetof(sFilterBand, frequency), record::FieldKind::U32, 0, 0, kMaxFrequency),
    record::Value(
        offsetof(sFilterBand, gainSlope), record::FieldKind::I16, 0, kMinGainSlope, kMaxGainSlope),
    record::Value(offsetof(sFilterBand, bandwidth), record::FieldKind::U16, 0, 0, kMaxBandwidth),
    record::Value(offsetof(sFilterBand, type), record::FieldKind::U8, 0, 0, kMaxType),
    record::Switch(offsetof(sFilterBand, enabled), 1),
};
inline constexpr record::Layout kLayout{sizeof(sFilterBand), kFields};
static_assert(record::IsWellFormed(kLayout));

}  // namespace filter_record

// Frequency at most 20 kHz, gain or slope -80 to 24 dB, bandwidth at most 5, type at most 11,
// the band switch below 2.
bool IsValidFilterBandRecord(const sFilterBand& band);
// Between host and network order (the same operation both ways).
void SwapFilterBandRecord(sFilterBand& band);
