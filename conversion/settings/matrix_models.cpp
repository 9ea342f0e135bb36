/*
 * Describes the routing matrix of each model and applies it: the statuses a new grid starts with
 * and those a filled grid may hold. FillDefaultMatrix paints the model's pattern into a cleared
 * grid and then marks the self positions; CheckMatrix puts each crosspoint through CheckCell. Rows
 * fall into three bands, microphone rows, switch rows and the rest, each with its own rule. A grid
 * is flat, row after row, and must hold rows x columns values, because Cell does not check its
 * index.
 */
#include "conversion/settings/matrix_models.h"

#include <algorithm>
#include <array>
#include <utility>

#include "conversion/settings/object_key.h"

namespace Settings {

namespace {

using T = eRecordUnitType;

using namespace matrix_status;

// Marks an entry whose column follows the row. FillDefaultMatrix looks for it in firstColumn and
// then ignores lastColumn.
constexpr std::uint8_t D = MatrixCells::kDiagonal;

// Entries are painted in order and later ones win, so the order matters: {9, 12, 9, 12, kOn} turns
// a block on, then {9, 11, D, D, kOff} turns off its diagonal in rows 9 to 11, which leaves row
// 12, column 12 on.
constexpr MatrixCells kJyrPattern[] = {
    {1, 8, D, D, kNonGated},
    {1, 8, 9, 11, kGated},
    {1, 8, 13, 13, kGated},
    {9, 12, 9, 12, kOn},
    {9, 12, 17, 17, kOn},
    {9, 11, D, D, kOff},
    {13, 13, 9, 11, kOn},
    {17, 17, 9, 12, kOn},
};

// Here the diagonal goes off in row 12 too, unlike in kJyrPattern.
constexpr MatrixCells kKasdrePattern[] = {
    {1, 8, D, D, kNonGated},
    {1, 8, 13, 13, kGated},
    {9, 12, 9, 12, kOn},
    {9, 12, 17, 17, kOn},
    {9, 12, D, D, kOff},
    {17, 17, 9, 12, kOn},
};

// This model's self offset of 1 puts the self position of row 9 in column 10, just past that row's
// kOn columns 5 to 9.
constexpr MatrixCells kMerqPattern[] = {
    {1, 4, D, D, kNonGated},
    {1, 4, 5, 7, kGated},
    {1, 4, 10, 11, kGated},
    {5, 8, 5, 10, kOn},
    {5, 8, 15, 15, kOn},
    {5, 7, D, D, kOff},
    {9, 9, 5, 9, kOn},
    {9, 9, 15, 15, kOn},
    {10, 10, 5, 7, kOn},
    {10, 10, 10, 10, kOn},
    {14, 14, 5, 10, kOn},
};

constexpr MatrixCells kQzPattern[] = {
    {1, 8, 1, 1, kGated},
    {9, 12, 5, 5, kOn},
};

constexpr MatrixCells kSarnPattern[] = {
    {1, 8, D, D, kNonGated},
    {1, 8, 9, 11, kGated},
    {1, 8, 14, 15, kGated},
    {9, 12, 9, 14, kOn},
    {9, 12, 19, 19, kOn},
    {9, 11, D, D, kOff},
    {13, 13, 9, 13, kOn},
    {13, 13, 19, 19, kOn},
    {14, 14, 9, 11, kOn},
    {14, 14, 14, 14, kOn},
    {18, 18, 9, 14, kOn},
};

constexpr MatrixCells kDulvePattern[] = {
    {1, 8, D, D, kNonGated},
    {1, 8, 13, 14, kGated},
    {9, 12, 9, 13, kOn},
    {9, 12, 18, 18, kOn},
    {9, 11, D, D, kOff},
    {13, 13, 9, 12, kOn},
    {13, 13, 18, 18, kOn},
    {14, 14, 13, 13, kOn},
    {18, 18, 9, 13, kOn},
};

constexpr MatrixCells kLumbrekPattern[] = {
    {1, 8, D, D, kNonGated},
    {1, 8, 13, 13, kGated},
    {9, 12, 9, 12, kOn},
    {9, 12, 17, 17, kOn},
    {9, 11, D, D, kOff},
    {17, 17, 9, 12, kOn},
};

// Plux and Nirv.
constexpr MatrixCells kTelephonePattern[] = {
    {1, 2, 3, 3, kOn},
    {1, 2, 8, 8, kOn},
    {1, 1, 2, 2, kOn},
    {2, 2, 1, 1, kOn},
    {3, 3, 1, 2, kOn},
    {3, 3, 8, 8, kOn},
    {4, 4, 1, 3, kOn},
    {8, 8, 1, 3, kOn},
};

// unit type, rows, columns, microphone rows, switch rows, self offset, corrects self, refuses
// pre-echo, pattern.
constexpr std::array kMatrixModels{
    MatrixModel{UnitTypeCode(T::Jyr), 42, 46, 8, 4, 0, true, false, kJyrPattern},
    MatrixModel{UnitTypeCode(T::Kasdre), 42, 46, 8, 4, 0, true, true, kKasdrePattern},
    MatrixModel{UnitTypeCode(T::Plux), 21, 21, 0, 2, 0, false, false, kTelephonePattern},
    MatrixModel{UnitTypeCode(T::Nirv), 21, 21, 0, 2, 0, false, false, kTelephonePattern},
    MatrixModel{UnitTypeCode(T::Merq), 35, 40, 4, 4, 1, false, false, kMerqPattern},
    MatrixModel{UnitTypeCode(T::Qz), 42, 30, 8, 4, -12, false, false, kQzPattern},
    MatrixModel{UnitTypeCode(T::Sarn), 43, 48, 8, 4, 1, false, false, kSarnPattern},
    MatrixModel{UnitTypeCode(T::Dulve), 39, 47, 8, 4, 0, false, false, kDulvePattern},
    MatrixModel{UnitTypeCode(T::Lumbrek), 38, 46, 8, 4, 0, false, false, kLumbrekPattern},
};

// The self position's column of row r, or 0 when the row has none.
std::int64_t SelfColumn(const MatrixModel& model, std::uint32_t row) {
    // With 8 microphone and 4 switch rows, rows 1 to 12 have no self position.
    if (row <= model.micRows + model.switchRows) {
        return 0;
    }
    // Qz has offset -12, so row 13 gives column 1 and row 42 gives column 30. The sum is signed so
    // that a result below 1 is caught below instead of wrapping round.
    const std::int64_t column = std::int64_t{row} + model.selfOffset;
    return column >= 1 && column <= model.columns ? column : 0;
}

fw::_SMatrixValues& Cell(std::span<fw::_SMatrixValues> grid,
                         const MatrixModel& model,
                         std::uint32_t row,
                         std::uint32_t column) {
    // Both numbers count from 1; a 0 would wrap round, as they are unsigned.
    return grid[(row - 1) * model.columns + (column - 1)];
}

// kOn is not a microphone status. kPreEcho is one except on a model that refuses it, which here is
// Kasdre.
bool IsMicStatus(const MatrixModel& model, std::uint8_t status) {
    return status == kOff || status == kNonGated || status == kGated ||
           (status == kPreEcho && !model.refusesPreEcho);
}

// Checks one crosspoint; a fault it can fix is fixed when correct, and then does not count.
bool CheckCell(fw::_SMatrixValues& cell,
               const MatrixModel& model,
               std::uint32_t row,
               std::uint32_t column,
               bool correct) {
    // A value that breaks the record layout fails in any row and is not corrected.
    if (!record::IsValid(matrix_values_record::kLayout, record::AsBytes(std::as_const(cell)))) {
        return false;
    }
    if (row <= model.micRows) {
        if (IsMicStatus(model, cell.status)) {
            return true;
        }
        // A kOn in a microphone row becomes kGated and the cell counts as valid; without correct
        // it stays as it is and the cell fails.
        if (correct) {
            cell.status = kGated;
        }
        return correct;
    }
    if (row <= model.micRows + model.switchRows) {
        if (cell.status == kOff || cell.status == kOn) {
            return true;
        }
        if (correct) {
            cell.status = kOn;
        }
        return correct;
    }
    // Away from the self position a wrong status, such as a misplaced kSelf, is only reported,
    // even when correct is set.
    if (column != SelfColumn(model, row)) {
        return cell.status == kOff || cell.status == kOn;
    }
    // Of the models, Jyr and Kasdre have this correction. The gain is left alone, so a self
    // position with a gain still fails after its status is fixed.
    if (cell.status != kSelf && correct && model.correctsSelf) {
        cell.status = kSelf;
    }
    return cell.status == kSelf && cell.gain == 0;
}

}  // namespace

// The result points into the constant table and stays valid; it is nullptr for a unit type without
// a row.
const MatrixModel* FindMatrixModel(std::int32_t unitType) {
    const auto found = std::find_if(kMatrixModels.begin(), kMatrixModels.end(), [unitType](const auto& m) {
        return m.unitType == unitType;
    });
    return found == kMatrixModels.end() ? nullptr : &*found;
}

void FillDefaultMatrix(std::span<fw::_SMatrixValues> grid, const MatrixModel& model) {
    // The pattern sets statuses only, so every gain stays 0 from here on.
    std::fill(grid.begin(), grid.end(), fw::_SMatrixValues{});
    for (const MatrixCells& cells : model.pattern) {
        for (std::uint32_t row = cells.firstRow; row <= cells.lastRow; ++row) {
            // A diagonal entry sets one cell per row: {1, 8, D, D, kNonGated} covers (1, 1), (2,
            // 2) and so on to (8, 8).
            const bool diagonal = cells.firstColumn == MatrixCells::kDiagonal;
            const std::uint32_t first = diagonal ? row : cells.firstColumn;
            const std::uint32_t last = diagonal ? row : cells.lastColumn;
            for (std::uint32_t column = first; column <= last; ++column) {
                Cell(grid, model, row, column).status = cells.status;
            }
        }
    }
    // Done after the pattern, so that kSelf wins over an entry covering the same cell.
    for (std::uint32_t row = 1; row <= model.rows; ++row) {
        if (const std::int64_t column = SelfColumn(model, row); column != 0) {
            Cell(grid, model, row, static_cast<std::uint32_t>(column)).status = kSelf;
        }
    }
}

bool CheckMatrix(std::span<fw::_SMatrixValues> grid, const MatrixModel& model, bool correct) {
    bool valid = true;
    for (std::uint32_t row = 1; row <= model.rows; ++row) {
        for (std::uint32_t column = 1; column <= model.columns; ++column) {
            // CheckCell stands to the left of && so that it runs for every cell. The other way
            // round, the first fault would end the corrections.
            valid = CheckCell(Cell(grid, model, row, column), model, row, column, correct) && valid;
        }
    }
    return valid;
}

}  // namespace Settings
