#pragma once

#include <cstddef>
#include <cstdint>

#include "service/store/record_layout.h"

// The record of a macro: its name and the length of its content in words. The content (the
// macro's packets in wire form) follows it in documents and in the unit's block.
#pragma pack(push, 1)

struct sMacro {
    std::uint32_t size;   // 40
    char16_t name[17];    // at most 16 characters, terminated
    std::uint16_t words;  // content bytes / 4, rounded up
};

#pragma pack(pop)

static_assert(sizeof(sMacro) == 40);

namespace macro_record {

// The most content a macro holds: 3,052 bytes, 763 words.
inline constexpr std::size_t kMaxContent = 3052;
inline constexpr std::size_t kMaxWords = kMaxContent / 4;

inline constexpr record::Field kFields[] = {
    record::RecordSize(sizeof(sMacro)),
    record::Name(),
    record::Value(offsetof(sMacro, words), record::FieldKind::U16, 0, 0, kMaxWords),
};
inline constexpr record::Layout kLayout{sizeof(sMacro), kFields};
static_assert(record::IsWellFormed(kLayout));

}  // namespace macro_record

// An empty record of its size.
void InitMacroRecord(sMacro& macro);
// A size of at least 40.
bool IsValidMacroRecord(const sMacro& macro);
// Size, name and word count between host and network order.
void SwapMacroRecord(sMacro& macro);
