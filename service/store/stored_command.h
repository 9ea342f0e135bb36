#pragma once

#include <cstddef>
#include <cstdint>

#include "service/store/record_layout.h"

// A complete binary packet with one argument word, kept by GPIO pins, timed events and presets
// and sent to the unit unchanged. In memory its multi-byte fields are in host order;
// SwapStoredCommand turns it into the wire form (network order) and back.
#pragma pack(push, 1)

struct sStoredCommand {
    std::uint8_t type;  // '@'
    std::uint16_t port;
    std::uint8_t flags;  // 0x40 query, 0x20 absolute; 0: the value is a step
    std::uint8_t deviceType;
    std::uint8_t deviceId;
    std::uint16_t command;  // 0: empty
    std::uint16_t wordCount;
    std::uint16_t checksum;
    std::uint32_t argument;
};

#pragma pack(pop)

static_assert(sizeof(sStoredCommand) == 16);

inline constexpr std::uint8_t kStoredCommandStart = '@';
// Device type and id of "the unit that holds the command".
inline constexpr std::uint8_t kThisUnit = 254;

inline constexpr record::Field kStoredCommandFields[] = {
    record::Value(
        offsetof(sStoredCommand, type), record::FieldKind::U8, kStoredCommandStart, 0, 255),
    record::Value(offsetof(sStoredCommand, port), record::FieldKind::U16, 0, 0, 0xFFFF),
    record::Value(offsetof(sStoredCommand, flags), record::FieldKind::U8, 0, 0, 255),
    record::Value(offsetof(sStoredCommand, deviceType), record::FieldKind::U8, kThisUnit, 0, 255),
    record::Value(offsetof(sStoredCommand, deviceId), record::FieldKind::U8, kThisUnit, 0, 255),
    record::Value(offsetof(sStoredCommand, command), record::FieldKind::U16, 0, 0, 0xFFFF),
    record::Value(offsetof(sStoredCommand, wordCount), record::FieldKind::U16, 1, 0, 0xFFFF),
    record::Value(offsetof(sStoredCommand, checksum), record::FieldKind::U16, 0, 0, 0xFFFF),
    record::Value(offsetof(sStoredCommand, argument), record::FieldKind::U32, 0, 0, 0xFFFFFFFF),
};

// For records that hold stored commands: record::Sub(offset, kStoredCommandLayout, n).
inline constexpr record::Layout kStoredCommandLayout{sizeof(sStoredCommand), kStoredCommandFields};
static_assert(record::IsWellFormed(kStoredCommandLayout));

// Converts port, command, word count, checksum and argument between host and network order.
void SwapStoredCommand(sStoredCommand& command);

// The packet checksum of the command's wire form: the 16-bit sum of its eight big-endian words,
// the checksum word left out. command is in host order.
std::uint16_t ComputeStoredCommandChecksum(const sStoredCommand& command);

// True when the stored checksum is the computed one. command is in host order.
bool IsValidCmd(const sStoredCommand& command);

// Fills out (host order) with an empty command for the holding unit, with port 1's default
// command of pin (1 to 24) for a unit of deviceType when it has one, and its checksum. state 1
// is the pin's active state, any other value its inactive state.
void BuildStoredCommand(sStoredCommand& out, int port, int pin, int state, int deviceType);
