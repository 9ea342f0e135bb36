/*
 * Describes the crosspoint matrix of each supported device type in constant tables and applies
 * them to flat, row-major cells. The device type selects a Layout, which gives the dimensions, the
 * states a row may hold and the prohibited diagonal. Initialising clears the table, lays the
 * default routes over it and marks the diagonal last; validation walks the same layout, so the two
 * must stay in step. Swapping needs the dimensions alone. A type without a layout yields none,
 * false or no change.
 */
#include "service/records/matrix_record.h"

#include <array>
#include <initializer_list>
#include <utility>

namespace {

// A set of states is one byte with a bit per state, so this holds for states 0 to 7 and the caller
// has to rule out larger values first.
constexpr std::uint8_t StateBit(int state) {
    return static_cast<std::uint8_t>(1u << state);
}

constexpr std::uint8_t kSwitchedStates = StateBit(MTRX_DISABLED) | StateBit(MTRX_ENABLED);
constexpr std::uint8_t kGatedStates =
    StateBit(MTRX_DISABLED) | StateBit(MTRX_NONGATED) | StateBit(MTRX_GATED);

// The shape of a device type's table. Rows below `routedRows` (the microphones) route with the
// gating states; the rows from `diagonalFrom` on each have one prohibited crosspoint at column
// row + `diagonalOffset`; every other cell is on or off.
struct Layout {
    std::uint8_t deviceType;
    std::size_t rows;
    std::size_t columns;
    // With 0, as for device type 2, no row uses routedStates and the whole table is on or off
    // apart from the diagonal.
    std::size_t routedRows;
    std::uint8_t routedStates;
    std::size_t diagonalFrom;
    int diagonalOffset;
};

// Row plus offset must stay inside the columns for each row from diagonalFrom on, since the result
// is used as an index unchecked. Device type 10 fits exactly: row 12 gives column 0 and row 35
// gives column 23, the last of 24.
constexpr std::array kLayouts{
    Layout{1, 36, 40, 8, kGatedStates | StateBit(MTRX_PREAEC), 12, 0},
    Layout{16, 36, 40, 8, kGatedStates, 12, 0},
    Layout{3, 29, 34, 4, kGatedStates | StateBit(MTRX_PREAEC), 8, 1},
    Layout{2, 15, 15, 0, kSwitchedStates, 2, 0},
    Layout{13, 37, 42, 8, kGatedStates | StateBit(MTRX_PREAEC), 12, 1},
    Layout{10, 36, 24, 8, kGatedStates | StateBit(MTRX_PREAEC), 12, -12},
};

// Bit n stands for column n. The mask has 64 bits because tables reach 42 columns, and the 1 is
// widened before the shift for the same reason.
constexpr std::uint64_t Columns(std::initializer_list<int> columns) {
    std::uint64_t mask = 0;
    for (int column : columns) {
        mask |= std::uint64_t{1} << column;
    }
    return mask;
}

// Both ends are included: 8 to 11 sets four bits.
constexpr std::uint64_t ColumnRange(int first, int last) {
    std::uint64_t mask = 0;
    for (int column = first; column <= last; ++column) {
        mask |= std::uint64_t{1} << column;
    }
    return mask;
}

// A default route: rows first to last get `state` at the columns of `columns`, and at their
// own column when `ownColumn`; rows up to `skipOwnThrough` leave their own column alone.
struct DefaultRoute {
    std::uint8_t deviceType;
    int firstRow;
    int lastRow;
    std::uint8_t state;
    std::uint64_t columns;
    bool ownColumn = false;
    // The default of -1 lies below every row, so nothing is skipped.
    int skipOwnThrough = -1;
};

// Routes of a type are applied in this order, and a later one would overwrite an earlier one at a
// shared cell. Rows must lie inside the type's layout, because the cell index is not checked. A
// route with an empty column mask and ownColumn set touches just the cells where row and column
// are equal.
constexpr std::array kDefaultRoutes{
    DefaultRoute{1, 0, 7, MTRX_NONGATED, 0, true},
    DefaultRoute{1, 0, 7, MTRX_GATED, Columns({8, 9, 10, 12})},
    DefaultRoute{1, 8, 11, MTRX_ENABLED, Columns({8, 9, 10, 11, 16}), false, 10},
    DefaultRoute{1, 12, 12, MTRX_ENABLED, ColumnRange(8, 10)},
    DefaultRoute{1, 16, 16, MTRX_ENABLED, ColumnRange(8, 11)},

    DefaultRoute{16, 0, 7, MTRX_NONGATED, 0, true},
    DefaultRoute{16, 0, 7, MTRX_GATED, Columns({12})},
    DefaultRoute{16, 8, 11, MTRX_ENABLED, ColumnRange(8, 11) | Columns({16}), false, 11},
    DefaultRoute{16, 16, 16, MTRX_ENABLED, ColumnRange(8, 11)},

    DefaultRoute{3, 0, 3, MTRX_NONGATED, 0, true},
    DefaultRoute{3, 0, 3, MTRX_GATED, Columns({4, 5, 6, 9, 10})},
    DefaultRoute{3, 4, 7, MTRX_ENABLED, ColumnRange(4, 9) | Columns({14}), false, 6},
    DefaultRoute{3, 8, 8, MTRX_ENABLED, ColumnRange(4, 8) | Columns({14})},
    DefaultRoute{3, 9, 9, MTRX_ENABLED, ColumnRange(4, 6) | Columns({9})},
    DefaultRoute{3, 13, 13, MTRX_ENABLED, ColumnRange(4, 9)},

    DefaultRoute{2, 0, 1, MTRX_ENABLED, Columns({2, 7})},
    DefaultRoute{2, 0, 0, MTRX_ENABLED, Columns({1})},
    DefaultRoute{2, 1, 1, MTRX_ENABLED, Columns({0})},
    DefaultRoute{2, 2, 2, MTRX_ENABLED, Columns({0, 1, 7})},
    DefaultRoute{2, 3, 3, MTRX_ENABLED, ColumnRange(0, 2)},
    DefaultRoute{2, 7, 7, MTRX_ENABLED, ColumnRange(0, 2)},

    DefaultRoute{13, 0, 7, MTRX_NONGATED, 0, true},
    DefaultRoute{13, 0, 7, MTRX_GATED, Columns({8, 9, 10, 13, 14})},
    DefaultRoute{13, 8, 11, MTRX_ENABLED, ColumnRange(8, 13) | Columns({18}), false, 10},
    DefaultRoute{13, 12, 12, MTRX_ENABLED, ColumnRange(8, 12) | Columns({18})},
    DefaultRoute{13, 13, 13, MTRX_ENABLED, ColumnRange(8, 10) | Columns({13})},
    DefaultRoute{13, 17, 17, MTRX_ENABLED, ColumnRange(8, 13)},

    DefaultRoute{10, 0, 7, MTRX_GATED, Columns({0})},
    DefaultRoute{10, 8, 11, MTRX_ENABLED, Columns({4})},
};

const Layout* FindLayout(std::uint8_t deviceType) {
    for (const Layout& layout : kLayouts) {
        if (layout.deviceType == deviceType) {
            return &layout;
        }
    }
    return nullptr;
}

std::optional<std::size_t> Diagonal(const Layout& layout, std::size_t row) {
    if (row < layout.diagonalFrom || row >= layout.rows) {
        return std::nullopt;
    }
    // The sum is made in int because the offset can be negative: device type 10, row 15 gives
    // column 3.
    return static_cast<std::size_t>(static_cast<int>(row) + layout.diagonalOffset);
}

}  // namespace

namespace matrix_record {

std::optional<Dimensions> DimensionsOf(std::uint8_t deviceType) {
    const Layout* layout = FindLayout(deviceType);
    if (layout == nullptr) {
        return std::nullopt;
    }
    return Dimensions{layout->rows, layout->columns};
}

// None can mean an unknown device type as well as a row before the diagonal or past the table.
std::optional<std::size_t> DiagonalColumn(std::uint8_t deviceType, std::size_t row) {
    const Layout* layout = FindLayout(deviceType);
    return layout ? Diagonal(*layout, row) : std::nullopt;
}

}  // namespace matrix_record

void InitMatrixCrosspoints(std::span<sMatrixCell> cells, std::uint8_t deviceType) {
    const Layout* layout = FindLayout(deviceType);
    // A span that is too short is left untouched; a longer one is accepted and the cells past the
    // table keep their values.
    if (layout == nullptr || cells.size() < layout->rows * layout->columns) {
        return;
    }
    // Cells that no route names stay as set here, disabled at level 0.
    for (sMatrixCell& cell : cells.first(layout->rows * layout->columns)) {
        cell = {MTRX_DISABLED, 0};
    }
    auto at = [&](std::size_t row, std::size_t column) -> sMatrixCell& {
        // For device type 2, with 15 columns, row 3 and column 1 are cell 46.
        return cells[row * layout->columns + column];
    };
    for (const DefaultRoute& route : kDefaultRoutes) {
        if (route.deviceType != deviceType) {
            continue;
        }
        for (int row = route.firstRow; row <= route.lastRow; ++row) {
            for (std::size_t column = 0; column < layout->columns; ++column) {
                const bool listed = ((route.columns >> column) & 1u) != 0;
                const bool own = static_cast<int>(column) == row;
                // Device type 1 routes rows 8 to 11 to columns 8, 9, 10, 11 and 16 with
                // skipOwnThrough 10. Row 9 therefore gets 8, 10, 11 and 16, while row 11 is past
                // the limit and keeps its own column 11.
                if ((listed && !(own && row <= route.skipOwnThrough)) || (own && route.ownColumn)) {
                    at(static_cast<std::size_t>(row), column).state = route.state;
                }
            }
        }
    }
    // Runs after the routes so that the prohibited state wins over any of them. The level is still
    // 0 from the clearing, as IsValidMatrixRecord demands for these cells.
    for (std::size_t row = 0; row < layout->rows; ++row) {
        if (std::optional<std::size_t> column = Diagonal(*layout, row)) {
            at(row, *column).state = MTRX_INVALID;
        }
    }
}

bool IsValidMatrixRecord(std::span<const sMatrixCell> cells, std::uint8_t deviceType) {
    const Layout* layout = FindLayout(deviceType);
    if (layout == nullptr || cells.size() < layout->rows * layout->columns) {
        return false;
    }
    for (std::size_t row = 0; row < layout->rows; ++row) {
        const std::optional<std::size_t> diagonal = Diagonal(*layout, row);
        const std::uint8_t allowed =
            row < layout->routedRows ? layout->routedStates : kSwitchedStates;
        for (std::size_t column = 0; column < layout->columns; ++column) {
            const sMatrixCell& cell = cells[row * layout->columns + column];
            // An empty diagonal compares unequal to every column, so rows without one go straight
            // on to the state and level checks.
            if (column == diagonal) {
                if (cell.state != MTRX_INVALID || cell.level != 0) {
                    return false;
                }
                continue;
            }
            // The bound on the state comes first because it keeps the shift in StateBit within the
            // byte.
            if (cell.state >= 8 || (allowed & StateBit(cell.state)) == 0 ||
                cell.level < matrix_record::kMinLevel || cell.level > matrix_record::kMaxLevel) {
                return false;
            }
        }
    }
    return true;
}

void SwapMatrixCrosspoints(std::span<std::uint8_t> bytes, std::uint8_t deviceType) {
    const std::optional<matrix_record::Dimensions> dimensions =
        matrix_record::DimensionsOf(deviceType);
    if (!dimensions || bytes.size() < dimensions->Bytes()) {
        return;
    }
    for (std::size_t cell = 0; cell < dimensions->Cells(); ++cell) {
        // A cell is 3 bytes with the level after the state: cell 5 starts at byte 15 and its level
        // is bytes 16 and 17. Working on bytes avoids reading a misaligned word.
        std::uint8_t* level = bytes.data() + cell * sizeof(sMatrixCell) + 1;
        std::swap(level[0], level[1]);
    }
}
