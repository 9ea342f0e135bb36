#pragma once

#include <cstddef>
#include <cstdint>

#include "service/records/channel_record.h"

// The telephone receive channel's record (167 bytes): the channel head, the line's settings,
// the last and local numbers (narrow dial strings) and the caller id. Host order in memory; on
// the wire the size, the name and the 16-bit fields are big-endian, the dial strings and the
// caller id travel as stored.
#pragma pack(push, 1)

struct sTelcoRx {
    sChannelHead head;
    std::uint8_t taMode;  // eTAMode
    std::uint8_t autoAnswer;
    std::uint8_t autoAnswerRings;
    std::uint8_t ringerSel;
    std::uint8_t ringer;
    std::uint8_t autoDisconnect;  // eAutoDiscType
    std::uint16_t hookLength;
    std::uint8_t unused;
    std::uint8_t telcoEnable;  // off hook
    char lastNumber[45];
    std::uint8_t levelControl;
    char localNumber[17];
    std::uint8_t vorellphase;
    std::uint8_t rxReduction;
    std::uint8_t rxBoostLevel;  // dB, 0 to 15
    std::uint8_t rxBoostEnable;
    std::uint8_t audibleConnect;
    std::int16_t audibleConnectLevel;  // hundredths of a dB
    std::int16_t dialToneLevel;
    std::int16_t ringerLevel;
    std::int16_t dtmfLevel;
    std::uint8_t nc;
    std::uint8_t ncSel;
    char16_t callerId[17];
};

#pragma pack(pop)

static_assert(sizeof(sTelcoRx) == 167);

namespace telco_rx_record {

inline constexpr std::size_t kLastNumberCharacters = 44;
inline constexpr std::size_t kLocalNumberCharacters = 16;
inline constexpr std::size_t kCallerIdCharacters = 16;
inline constexpr std::int16_t kToneLevelMin = -1200;
inline constexpr std::int16_t kToneLevelMax = 1200;
inline constexpr std::int64_t kMaxRxBoostLevel = 15;

constexpr record::Field U8(std::size_t offset,
                           std::int64_t defaultValue,
                           std::int64_t min,
                           std::int64_t max) {
    return record::Value(offset, record::FieldKind::U8, defaultValue, min, max);
}

constexpr record::Field ToneLevel(std::size_t offset) {
    return record::Value(offset, record::FieldKind::I16, 0, kToneLevelMin, kToneLevelMax);
}

// The dial strings and the caller id are checked on their own (IsValidTelcoRxRecord); the
// caller id is not swapped.
inline constexpr record::Field kFields[] = {
    record::RecordSize(sizeof(sTelcoRx)),
    record::Sub(channel_record::kHeadBodyOffset, channel_record::kHeadBodyLayout),
    U8(offsetof(sTelcoRx, taMode), 0, 0, 1),
    U8(offsetof(sTelcoRx, autoAnswer), 0, 0, 2),
    U8(offsetof(sTelcoRx, autoAnswerRings), 2, 2, 4),
    U8(offsetof(sTelcoRx, ringerSel), 1, 1, 3),
    record::Switch(offsetof(sTelcoRx, ringer), 1),
    U8(offsetof(sTelcoRx, autoDisconnect), 3, 0, 3),
    record::Value(offsetof(sTelcoRx, hookLength), record::FieldKind::U16, 250, 50, 2000),
    record::Switch(offsetof(sTelcoRx, telcoEnable)),
    record::Opaque(offsetof(sTelcoRx, lastNumber), sizeof(sTelcoRx::lastNumber)),
    record::Switch(offsetof(sTelcoRx, levelControl), 1),
    record::Opaque(offsetof(sTelcoRx, localNumber), sizeof(sTelcoRx::localNumber)),
    record::Switch(offsetof(sTelcoRx, vorellphase), 1),
    record::Switch(offsetof(sTelcoRx, rxReduction)),
    U8(offsetof(sTelcoRx, rxBoostLevel), 0, 0, kMaxRxBoostLevel),
    record::Switch(offsetof(sTelcoRx, rxBoostEnable)),
    record::Switch(offsetof(sTelcoRx, audibleConnect), 1),
    ToneLevel(offsetof(sTelcoRx, audibleConnectLevel)),
    ToneLevel(offsetof(sTelcoRx, dialToneLevel)),
    ToneLevel(offsetof(sTelcoRx, ringerLevel)),
    ToneLevel(offsetof(sTelcoRx, dtmfLevel)),
    U8(offsetof(sTelcoRx, nc), 6, 6, 15),
    record::Switch(offsetof(sTelcoRx, ncSel)),
    record::Opaque(offsetof(sTelcoRx, callerId), sizeof(sTelcoRx::callerId)),
};
inline constexpr record::Layout kLayout{sizeof(sTelcoRx), kFields};
static_assert(record::IsWellFormed(kLayout));

}  // namespace telco_rx_record

// Defaults: "Telco RX", limits 20 and -65 dB, auto-answer after 2 rings, ringer 1 on, auto
// disconnect on loop drop and call progress, hook flash 250, level control, Vorellphase and
// audible connect on, NC 6; numbers and caller id empty.
void InitTelcoRxRecord(sTelcoRx& telco);
// Every field within its range, Min not above Max and both numbers dial strings.
bool IsValidTelcoRxRecord(const sTelcoRx& telco);
