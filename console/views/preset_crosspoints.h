#pragma once

#include <array>

#include "service/idl/matrix_interfaces.h"

namespace views {

// The preset's record of one row's crosspoints and the statuses the grids show, column by
// column (0-based).
inline constexpr int kMatrixColumns = 42;
inline constexpr int kMatrixRows = 37;

// The status a crosspoint record gives column `col`; a cached invalid status stays invalid.
int StatusFromCrossPoint(const sCrossPoint& record, int col, bool gateable, int cachedStatus);

// The record of an included row from its statuses; a column the preset's own matrix marks
// invalid keeps every flag false.
sCrossPoint CrossPointFromStatuses(const std::array<int, kMatrixColumns>& statuses,
                                   const std::array<int, kMatrixColumns>& presetStatuses,
                                   bool gateable);

}  // namespace views
