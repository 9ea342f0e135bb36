#pragma once

#include <cstddef>
#include <cstdint>

#include "service/store/record_layout.h"

// The record of a preset: its name, the length of its content in words, the pin conditions
// under which it runs, a flag and its description. The content (packets in wire form) follows it
// in documents and in the unit's block.
#pragma pack(push, 1)

struct sPreset {
    std::uint32_t size;     // 77
    char16_t name[17];      // at most 16 characters, terminated
    std::uint16_t words;    // content bytes / 4, rounded up
    std::uint16_t pinHigh;  // bit n-1: pin condition n is high
    std::uint16_t pinLow;   // bit n-1: pin condition n is low
    std::uint8_t flag;      // 0 or 1
    char description[32];   // at most 31 characters, terminated
};

#pragma pack(pop)

static_assert(sizeof(sPreset) == 77);

namespace preset_record {

// The most content a preset holds: 20,732 bytes, 5,183 words.
inline constexpr std::size_t kMaxContent = 20732;
inline constexpr std::size_t kMaxWords = kMaxContent / 4;

inline constexpr record::Field kFields[] = {
    record::RecordSize(sizeof(sPreset)),
    record::Name(),
    record::Value(offsetof(sPreset, words), record::FieldKind::U16, 0, 0, 0xFFFF),
    record::Value(offsetof(sPreset, pinHigh), record::FieldKind::U16, 0, 0, 0xFFFF),
    record::Value(offsetof(sPreset, pinLow), record::FieldKind::U16, 0, 0, 0xFFFF),
    record::Value(offsetof(sPreset, flag), record::FieldKind::U8, 0, 0, 1),
    record::Opaque(offsetof(sPreset, description), 32),
};
inline constexpr record::Layout kLayout{sizeof(sPreset), kFields};
static_assert(record::IsWellFormed(kLayout));

}  // namespace preset_record

// An empty record of its size.
void InitPresetRecord(sPreset& preset);
// A size of at least 77 and a flag below 2.
bool IsValidPresetRecord(const sPreset& preset);
// Every numeric field and the name between host and network order.
void SwapPresetRecord(sPreset& preset);
