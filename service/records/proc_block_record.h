#pragma once

#include <cstddef>
#include <cstdint>

#include "service/records/channel_record.h"

// The processing block's record (58 bytes): the channel head, the delay line and the
// compressor. In a PUTGET block the fifteen filter bands follow it.
#pragma pack(push, 1)

struct sCompressor {
    std::uint8_t group;     // 0 to 4
    std::uint8_t select;    // compressor on
    std::int8_t threshold;  // dB
    std::uint8_t ratio;     // 1 to 20
    std::uint16_t gain;     // hundredths of a dB
    std::uint16_t attack;   // hundredths of a ms
    std::uint16_t release;  // ms
};

struct sProcBlock {
    sChannelHead head;
    std::uint16_t delay;  // hundredths of a ms
    std::uint8_t delaySelect;
    sCompressor compressor;
};

#pragma pack(pop)

static_assert(sizeof(sCompressor) == 10);
static_assert(sizeof(sProcBlock) == 58);

namespace proc_block_record {

inline constexpr std::size_t kFilterCount = 15;
inline constexpr std::size_t kBlockSize = sizeof(sProcBlock) + 10 * kFilterCount;
// The Mork's delay line is twice as long as the other models'.
inline constexpr std::uint16_t kMaxDelay = 25000;
inline constexpr std::uint16_t kMaxMorkDelay = 50000;

inline constexpr record::Field kCompressorFields[] = {
    record::Value(offsetof(sCompressor, group), record::FieldKind::U8, 0, 0, 4),
    record::Switch(offsetof(sCompressor, select)),
    record::Value(offsetof(sCompressor, threshold), record::FieldKind::I8, 0, -60, 20),
    record::Value(offsetof(sCompressor, ratio), record::FieldKind::U8, 1, 1, 20),
    record::Value(offsetof(sCompressor, gain), record::FieldKind::U16, 0, 0, 2000),
    record::Value(offsetof(sCompressor, attack), record::FieldKind::U16, 1000, 0, 10000),
    record::Value(offsetof(sCompressor, release), record::FieldKind::U16, 500, 100, 2000),
};
inline constexpr record::Layout kCompressorLayout{sizeof(sCompressor), kCompressorFields};
static_assert(record::IsWellFormed(kCompressorLayout));

// The delay's limit depends on the model (IsValidProcBlockRecord).
inline constexpr record::Field kFields[] = {
    record::RecordSize(sizeof(sProcBlock)),
    record::Sub(channel_record::kHeadBodyOffset, channel_record::kHeadBodyLayout),
    record::Value(offsetof(sProcBlock, delay), record::FieldKind::U16, 0, 0, kMaxMorkDelay),
    record::Switch(offsetof(sProcBlock, delaySelect)),
    record::Sub(offsetof(sProcBlock, compressor), kCompressorLayout),
};
inline constexpr record::Layout kLayout{sizeof(sProcBlock), kFields};
static_assert(record::IsWellFormed(kLayout));

// The longest delay in hundredths of a ms on a unit of `deviceType`.
std::uint16_t MaxDelay(std::uint8_t deviceType);

}  // namespace proc_block_record

// Defaults for block `number`: "Process <letter>" (1 is A), the channel defaults, delay 0 and
// off, compressor off with ratio 1, attack 10 ms and release 500 ms.
void InitProcBlockRecord(sProcBlock& block, int number);
// Every field within its range, Min not above Max, the delay within the model's limit.
bool IsValidProcBlockRecord(const sProcBlock& block, std::uint8_t deviceType);
