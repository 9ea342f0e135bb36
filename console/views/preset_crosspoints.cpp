/*
 * Translates between a preset row's flag arrays and one status per matrix column, in both
 * directions. A gateable row spreads its status over three flags, any other row uses Cross1 alone.
 */
#include "console/views/preset_crosspoints.h"

namespace views {

int StatusFromCrossPoint(const sCrossPoint& record, int col, bool gateable, int cachedStatus) {
    // The range test comes before any array access: column 42 returns the cached status unread.
    if (cachedStatus == MTRX_INVALID || col < 0 || col >= kMatrixColumns) {
        return cachedStatus;
    }
    if (!gateable) {
        return record.Cross1[col] ? MTRX_ENABLED : MTRX_DISABLED;
    }
    // The first flag set wins: with Cross1 and Cross3 both true the column reads as gated.
    if (record.Cross1[col]) {
        return MTRX_GATED;
    }
    if (record.Cross2[col]) {
        return MTRX_NONGATED;
    }
    return record.Cross3[col] ? MTRX_PREAEC : MTRX_DISABLED;
}

sCrossPoint CrossPointFromStatuses(const std::array<int, kMatrixColumns>& statuses,
                                   const std::array<int, kMatrixColumns>& presetStatuses,
                                   bool gateable) {
    // Value initialization clears every flag, so skipped columns and the unused Cross2 and Cross3
    // stay false.
    sCrossPoint record{};
    record.Included = VARIANT_TRUE;
    for (int col = 0; col < kMatrixColumns; ++col) {
        if (presetStatuses[col] == MTRX_INVALID) {
            continue;
        }
        const int status = statuses[col];
        if (gateable) {
            record.Cross1[col] = status == MTRX_GATED ? VARIANT_TRUE : VARIANT_FALSE;
            record.Cross2[col] = status == MTRX_NONGATED ? VARIANT_TRUE : VARIANT_FALSE;
            record.Cross3[col] = status == MTRX_PREAEC ? VARIANT_TRUE : VARIANT_FALSE;
        } else {
            record.Cross1[col] = status == MTRX_ENABLED ? VARIANT_TRUE : VARIANT_FALSE;
        }
    }
    return record;
}

}  // namespace views
