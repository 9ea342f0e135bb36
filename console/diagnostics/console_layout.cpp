#include "console/diagnostics/console_layout.h"

#include <algorithm>
#include <array>

namespace diagnostics {

namespace {

// How a page lies along one axis of its sheet: at its start; centred, a page larger than the
// sheet as much before it as after; or centred where it fits, else at the start (a gate list
// longer than its sheet keeps its heading in sight).
enum class Axis { Start, Centre, CentreWhereItFits };

struct SheetRow {
    const char* caption;
    int helpContext;
    bool positionFirst;
    Axis top;
    Axis left;
    Axis topMinimized;
    Axis leftMinimized;
};

constexpr Axis S = Axis::Start;
constexpr Axis C = Axis::Centre;
constexpr Axis F = Axis::CentreWhereItFits;

// Each sheet's axes: top and left in the full layout, then in the compact one.
constexpr std::array<SheetRow, kSheetCount> kSheets{{
    {"Meter View", 20, true, C, C, S, S},
    {"Gate View", 20, false, F, C, S, S},
    {"Signal Generator", 20, false, C, C, C, S},
    {"System Checks", 65, false, F, C, C, S},
    {"System Check Config", 20, false, S, C, C, S},
}};

const SheetRow& Row(Sheet sheet) {
    return kSheets[static_cast<std::size_t>(sheet)];
}

int Centred(int sheetExtent, int pageExtent) {
    return (sheetExtent - pageExtent) / 2;
}

// One axis of a page's place, centred in the part of its sheet seen where it fits the sheet.
int InSight(Axis axis, int sheetExtent, int seenStart, int seenExtent, int pageExtent) {
    if (axis == Axis::Start || (axis == Axis::CentreWhereItFits && pageExtent > sheetExtent)) {
        return 0;
    }
    if (pageExtent > sheetExtent) {
        return Centred(sheetExtent, pageExtent);
    }
    return std::clamp(seenStart + Centred(seenExtent, pageExtent), 0, sheetExtent - pageExtent);
}

}  // namespace

Sheet SheetForPage(int page) {
    if (page >= 2 && page <= 5) {
        return static_cast<Sheet>(page - 1);
    }
    return Sheet::MeterView;
}

const char* SheetCaption(Sheet sheet) {
    return Row(sheet).caption;
}

int SheetHelpContext(Sheet sheet) {
    return Row(sheet).helpContext;
}

bool PositionBeforeBinding(Sheet sheet) {
    return Row(sheet).positionFirst;
}

QPoint PagePosition(Sheet sheet, bool minimized, QSize sheetSize, QRect seen, QSize pageSize) {
    const SheetRow& row = Row(sheet);
    const Axis top = minimized ? row.topMinimized : row.top;
    const Axis left = minimized ? row.leftMinimized : row.left;
    return {InSight(left, sheetSize.width(), seen.left(), seen.width(), pageSize.width()),
            InSight(top, sheetSize.height(), seen.top(), seen.height(), pageSize.height())};
}

QSize ConsoleClientSize(bool minimized) {
    return minimized ? QSize(370, 280) : QSize(878, 655);
}

}  // namespace diagnostics
