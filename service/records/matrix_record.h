#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "service/idl/object_types.h"

// The crosspoint table of a unit's matrix: rows (the unit's inputs) by columns (its outputs),
// row-major, one cell per crosspoint. Its dimensions, its defaults and the states each row may
// hold depend on the unit's device type. Host order in memory; on the wire each level is a
// big-endian word.

#pragma pack(push, 1)

struct sMatrixCell {
    std::uint8_t state;  // eMatrixStatus
    std::int16_t level;  // hundredths of a dB
};

#pragma pack(pop)

static_assert(sizeof(sMatrixCell) == 3);

namespace matrix_record {

inline constexpr std::size_t kMaxRows = 37;
inline constexpr std::size_t kMaxColumns = 42;
inline constexpr std::int16_t kMinLevel = -6000;
inline constexpr std::int16_t kMaxLevel = 1200;

struct Dimensions {
    std::size_t rows = 0;
    std::size_t columns = 0;

    std::size_t Cells() const { return rows * columns; }

    std::size_t Bytes() const { return Cells() * sizeof(sMatrixCell); }
};

// The table of a device type; none for a type without one.
std::optional<Dimensions> DimensionsOf(std::uint8_t deviceType);

// The prohibited column of `row`, when the row has one.
std::optional<std::size_t> DiagonalColumn(std::uint8_t deviceType, std::size_t row);

}  // namespace matrix_record

// The default table of a device type: every level 0, states as the type prescribes. `cells`
// holds the type's dimensions; nothing is done for a type without a table.
void InitMatrixCrosspoints(std::span<sMatrixCell> cells, std::uint8_t deviceType);
// Every level within -60 to 12 dB, every state one its row may hold, and each prohibited
// crosspoint at state 6 with level 0. False for a type without a table or a short span.
bool IsValidMatrixRecord(std::span<const sMatrixCell> cells, std::uint8_t deviceType);
// Host to network order or back (the same swap): the level of every cell of the type's table.
void SwapMatrixCrosspoints(std::span<std::uint8_t> bytes, std::uint8_t deviceType);
