#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "service/store/record_layout.h"

// The parts every audio channel record shares: the 45-byte head (record size, name, mute, gain
// and its limits) that starts the records of outputs, line inputs, microphones, faders,
// processing blocks and telephone channels, and the 144-byte attached-device sub-record that
// outputs, line inputs and microphones carry at offset 45. Host order in memory; the unit takes
// them in network order (Swap of the class's layout).

#pragma pack(push, 1)

struct sChannelHead {
    std::uint32_t size;
    char16_t name[17];     // channel_record::kTextCapacity
    std::uint8_t mute;     // 0 off, 1 on
    std::int16_t gain;     // hundredths of a dB
    std::int16_t maxGain;  // hundredths of a dB
    std::int16_t minGain;  // hundredths of a dB
};

struct sIOSubRecord {
    std::uint8_t extType;
    std::uint8_t extSubType;
    char16_t extName[17];
    char16_t extManufacturer[17];
    char16_t extModel[17];
    char16_t extSerialNo[20];
};

#pragma pack(pop)

static_assert(sizeof(sChannelHead) == 45);
static_assert(sizeof(sIOSubRecord) == 144);

namespace channel_record {

inline constexpr std::size_t kNameCharacters = 16;
inline constexpr std::size_t kSerialCharacters = 19;
// Characters of the text fields, terminator included.
inline constexpr std::size_t kTextCapacity = kNameCharacters + 1;
inline constexpr std::size_t kSerialCapacity = kSerialCharacters + 1;
inline constexpr std::int16_t kDefaultMaxGain = record::kGainMax;
inline constexpr std::int16_t kDefaultMinGain = record::kGainMin;

// The head after its size word (offsets relative to offset 4): each class's layout puts its own
// RecordSize at 0 and this at 4 with record::Sub, so one table serves every record size. Gains
// default to 0, the limits to 20 and -65 dB.
inline constexpr std::size_t kHeadBodyOffset = offsetof(sChannelHead, name);
inline constexpr record::Field kHeadBodyFields[] = {
    record::Name(offsetof(sChannelHead, name) - kHeadBodyOffset),
    record::Switch(offsetof(sChannelHead, mute) - kHeadBodyOffset),
    record::Gain(offsetof(sChannelHead, gain) - kHeadBodyOffset),
    record::Gain(offsetof(sChannelHead, maxGain) - kHeadBodyOffset, kDefaultMaxGain),
    record::Gain(offsetof(sChannelHead, minGain) - kHeadBodyOffset, kDefaultMinGain),
};
inline constexpr record::Layout kHeadBodyLayout{sizeof(sChannelHead) - kHeadBodyOffset,
                                                kHeadBodyFields};
static_assert(record::IsWellFormed(kHeadBodyLayout));

// The attached-device sub-record: texts only swapped, every value valid.
inline constexpr std::size_t kIOSubRecordOffset = sizeof(sChannelHead);
inline constexpr record::Field kIOSubRecordFields[] = {
    record::Opaque(offsetof(sIOSubRecord, extType), 2),
    record::Text(offsetof(sIOSubRecord, extName), 17),
    record::Text(offsetof(sIOSubRecord, extManufacturer), 17),
    record::Text(offsetof(sIOSubRecord, extModel), 17),
    record::Text(offsetof(sIOSubRecord, extSerialNo), 20),
};
inline constexpr record::Layout kIOSubRecordLayout{sizeof(sIOSubRecord), kIOSubRecordFields};
static_assert(record::IsWellFormed(kIOSubRecordLayout));

// Whether the head's limits are consistent: maximum not below minimum. The per-field ranges are
// the layout's.
bool HasOrderedLimits(const sChannelHead& head);

// Texts of packed records lie at any byte offset, so they are read and written bytewise: the
// characters up to the first zero or `capacity` (terminator included) characters.
std::u16string GetText(const void* field, std::size_t capacity);
// Stores at most capacity - 1 characters and a zero, clearing the rest; true when the field
// changed.
bool SetText(void* field, std::size_t capacity, std::u16string_view text);

}  // namespace channel_record

// The sub-record all zero.
void InitIOSubRecord(sIOSubRecord& sub);
// Every content is accepted.
bool IsValidIOSubRecord(const sIOSubRecord& sub);
// Between host and network order: the four texts up to their terminating zero.
void SwapIOSubRecord(sIOSubRecord& sub);
