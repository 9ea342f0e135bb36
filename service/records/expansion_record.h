#pragma once

#include <cstddef>
#include <cstdint>

#include "service/records/channel_record.h"

// The records of the expansion bus: an audio channel carries the names of its two sides, a
// reference channel its name and the source that feeds it. Host order in memory; network order
// on the wire.

#pragma pack(push, 1)

struct sEAudioChannel {
    std::uint32_t size;
    char16_t name[17];        // the from-bus side
    char16_t outputName[17];  // the to-bus side
};

struct sERefChannel {
    std::uint32_t size;
    char16_t name[17];
    std::uint8_t outputRef;       // channel of the source, 0 for none
    std::uint8_t outputRefGroup;  // 0 none, 2 output, 6 bus channel, 20 virtual reference
};

#pragma pack(pop)

static_assert(sizeof(sEAudioChannel) == 72);
static_assert(sizeof(sERefChannel) == 40);

namespace expansion_record {

inline constexpr record::Field kAudioFields[] = {
    record::RecordSize(sizeof(sEAudioChannel)),
    record::Name(),
    record::Name(offsetof(sEAudioChannel, outputName)),
};
inline constexpr record::Layout kAudioLayout{sizeof(sEAudioChannel), kAudioFields};
static_assert(record::IsWellFormed(kAudioLayout));

// Which sources are allowed depends on the device type (IsValidERefSource).
inline constexpr record::Field kRefFields[] = {
    record::RecordSize(sizeof(sERefChannel)),
    record::Name(),
    record::Value(offsetof(sERefChannel, outputRef), record::FieldKind::U8, 0, 0, 255),
    record::Value(offsetof(sERefChannel, outputRefGroup), record::FieldKind::U8, 0, 0, 255),
};
inline constexpr record::Layout kRefLayout{sizeof(sERefChannel), kRefFields};
static_assert(record::IsWellFormed(kRefLayout));

}  // namespace expansion_record

// Defaults for bus channel `channel`: "From Exp. <letter>" and "To Exp. <letter>", the letter
// being the one whose code is the channel plus 78 (channel 1 gives O, 12 gives Z).
void InitEAudioRecord(sEAudioChannel& channel, int number);
bool IsValidEAudioRecord(const sEAudioChannel& channel);

// Defaults for reference `number`: "Ebus Ref. <number>", no source.
void InitERefRecord(sERefChannel& ref, int number);
// Whether a unit of `deviceType` can feed a reference from channel `outputRef` of group
// `outputRefGroup`: none (0, 0), a virtual reference 1-4 (not on device types 2 and 14), a bus
// channel 1-12, or one of the outputs the device type has.
bool IsValidERefSource(std::int32_t outputRef,
                       std::int32_t outputRefGroup,
                       std::uint8_t deviceType);
bool IsValidERefRecord(const sERefChannel& ref, std::uint8_t deviceType);
