#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

// Where a unit keeps the value of a channel command inside the channel's record (network byte
// order), so that a set changes the record a later read serves and a written record answers
// later queries: mute, gain and its limits in the head of every audio channel record, and the
// name of every channel that has one.
struct RecordSlot {
    std::size_t offset = 0;
    std::size_t size = 0;  // 1 or 2 for a number; a name takes kNameBytes
};

// A name field: sixteen UTF-16 characters and the terminating zero.
inline constexpr std::size_t kNameBytes = 34;

// The slot of `command` in the record of `group`; `side` picks the name of an expansion-bus
// channel (0 from the bus, 1 to the bus). None for a value no record holds.
std::optional<RecordSlot> SlotOf(std::uint16_t command, std::uint8_t group, std::int16_t side = 0);

// Whether `command` keeps its value in a record slot of some group.
bool IsRecordBacked(std::uint16_t command);

// A signed number of 1 or 2 bytes; none when the record is too short for the slot.
std::optional<std::int16_t> ReadSlot(const std::vector<std::uint8_t>& record, RecordSlot slot);
// False, changing nothing, when the record is too short for the slot.
bool WriteSlot(std::vector<std::uint8_t>& record, RecordSlot slot, std::int16_t value);

// The name as LABEL carries it: eight words of two UTF-16 characters each, the first in the
// high half. Written whole with its terminating zero; false when the record is too short.
bool WriteName(std::vector<std::uint8_t>& record,
               RecordSlot slot,
               const std::vector<std::uint32_t>& nameWords);
std::vector<std::uint32_t> ReadName(const std::vector<std::uint8_t>& record, RecordSlot slot);

}  // namespace sim
