#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "service/store/record_layout.h"

// The routing matrix of each unit model: its size, its default crosspoints and the bands of
// rows its rule checks. Rows and columns count from 1.
namespace fw {

#pragma pack(push, 1)

struct _SMatrixValues {
    std::uint8_t status;  // eMatrixStatus
    std::int16_t gain;    // hundredths of a dB
};

#pragma pack(pop)

static_assert(sizeof(_SMatrixValues) == 3);

}  // namespace fw

namespace matrix_values_record {

// Every status is read by the band of its row (CheckMatrix); the gain has one range everywhere,
// which no correction fixes.
inline constexpr record::Field kFields[] = {
    record::Value(offsetof(fw::_SMatrixValues, status), record::FieldKind::U8, 0, 0, 255),
    record::Value(offsetof(fw::_SMatrixValues, gain), record::FieldKind::I16, 0, -6000, 1200),
};
inline constexpr record::Layout kLayout{sizeof(fw::_SMatrixValues), kFields};
static_assert(record::IsWellFormed(kLayout));

}  // namespace matrix_values_record

namespace Settings {

namespace matrix_status {
inline constexpr std::uint8_t kOff = 0;
inline constexpr std::uint8_t kOn = 1;
inline constexpr std::uint8_t kNonGated = 3;
inline constexpr std::uint8_t kGated = 4;
inline constexpr std::uint8_t kPreEcho = 5;
// A crosspoint that joins a channel to itself.
inline constexpr std::uint8_t kSelf = 6;
}  // namespace matrix_status

// A rectangle of crosspoints of a default pattern set to one status; firstColumn kDiagonal
// means the column equal to each row.
struct MatrixCells {
    static constexpr std::uint8_t kDiagonal = 0;

    std::uint8_t firstRow;
    std::uint8_t lastRow;
    std::uint8_t firstColumn;
    std::uint8_t lastColumn;
    std::uint8_t status;
};

struct MatrixModel {
    std::int32_t unitType;
    std::uint32_t rows;
    std::uint32_t columns;
    // Rows 1 to micRows take microphone statuses; the next switchRows only on and off; every
    // row after them has its self position at column row + selfOffset.
    std::uint32_t micRows;
    std::uint32_t switchRows;
    std::int32_t selfOffset;
    // Whether the correcting run sets a wrong self position to the self status.
    bool correctsSelf;
    // Whether a microphone row refuses the pre-echo-canceller status.
    bool refusesPreEcho;
    std::span<const MatrixCells> pattern;
};

// The model's row; nullptr for a code without a matrix of its own.
const MatrixModel* FindMatrixModel(std::int32_t unitType);

// Size of the matrix of a code without a matrix of its own.
inline constexpr std::uint32_t kOtherRows = 43;
inline constexpr std::uint32_t kOtherColumns = 48;

// Sets grid (rows x columns of the model, row by row) to the model's default routing.
void FillDefaultMatrix(std::span<fw::_SMatrixValues> grid, const MatrixModel& model);

// The model's matrix rule over grid (rows x columns of the model). With correct, fixable
// statuses are corrected in place and do not count against the verdict.
bool CheckMatrix(std::span<fw::_SMatrixValues> grid, const MatrixModel& model, bool correct);

}  // namespace Settings
