#pragma once

#include <cstddef>
#include <cstdint>

#include "service/records/channel_record.h"

// The gating group's record (42 bytes): its name, first-microphone priority, last-microphone
// mode, the most open microphones and the gating mode. Host order in memory.
#pragma pack(push, 1)

struct sGatingGroup {
    std::uint32_t size;
    char16_t name[17];
    std::uint8_t firstMicPriority;  // 0 or 1
    std::uint8_t lastMicMode;       // 0 to 8, or 255
    std::uint8_t maxMics;           // 0 to 8
    std::uint8_t mode;              // eGatingGroupMode
};

#pragma pack(pop)

static_assert(sizeof(sGatingGroup) == 42);

namespace gating_group_record {

inline constexpr std::uint8_t kMaxMics = 8;
inline constexpr std::uint8_t kLastMicModeAny = 255;

// The last-microphone mode is checked on its own (0 to 8, or 255).
inline constexpr record::Field kFields[] = {
    record::RecordSize(sizeof(sGatingGroup)),
    record::Name(),
    record::Switch(offsetof(sGatingGroup, firstMicPriority), 1),
    record::Value(offsetof(sGatingGroup, lastMicMode), record::FieldKind::U8, 0, 0, 255),
    record::Value(offsetof(sGatingGroup, maxMics), record::FieldKind::U8, 4, 0, kMaxMics),
    record::Switch(offsetof(sGatingGroup, mode)),
};
inline constexpr record::Layout kLayout{sizeof(sGatingGroup), kFields};
static_assert(record::IsWellFormed(kLayout));

}  // namespace gating_group_record

// Defaults for group `number`: "Group 1" to "Group 4", then "Group A" to "Group D"; first
// microphone priority on, last-microphone mode 0, at most four microphones, traditional.
void InitGatingGroupRecord(sGatingGroup& group, int number);
bool IsValidGatingGroupRecord(const sGatingGroup& group);
