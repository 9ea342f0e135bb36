#include "console/diagnostics/console_layout.h"

#include <algorithm>
#include <array>

namespace diagnostics {

namespace {

struct SheetRow {
    const char* caption;
    int helpContext;
    bool positionFirst;
    // Which axes are centred: normal top, normal left, minimized top, minimized left.
    bool centreTop;
    bool centreLeft;
    bool centreTopMinimized;
    bool centreLeftMinimized;
};

constexpr std::array<SheetRow, kSheetCount> kSheets{{
    {"Meter View", 20, true, true, true, false, false},
    {"Gate View", 20, false, false, true, false, false},
    {"Signal Generator", 20, false, true, true, true, false},
    {"System Checks", 65, false, false, true, true, false},
    {"System Check Config", 20, false, false, true, true, false},
}};

const SheetRow& Row(Sheet sheet) {
    return kSheets[static_cast<std::size_t>(sheet)];
}

int Centred(bool centre, int sheetExtent, int pageExtent) {
    return centre ? (sheetExtent - pageExtent) / 2 : 0;
}

// One axis of a page's place, centred in the part of its sheet seen where it fits the sheet.
int InSight(bool centre, int sheetExtent, int seenStart, int seenExtent, int pageExtent) {
    if (!centre || pageExtent > sheetExtent) {
        return Centred(centre, sheetExtent, pageExtent);
    }
    return std::clamp(
        seenStart + Centred(true, seenExtent, pageExtent), 0, sheetExtent - pageExtent);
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
    const bool centreTop = minimized ? row.centreTopMinimized : row.centreTop;
    const bool centreLeft = minimized ? row.centreLeftMinimized : row.centreLeft;
    return {InSight(centreLeft, sheetSize.width(), seen.left(), seen.width(), pageSize.width()),
            InSight(centreTop, sheetSize.height(), seen.top(), seen.height(), pageSize.height())};
}

QSize ConsoleClientSize(bool minimized) {
    return minimized ? QSize(370, 280) : QSize(878, 655);
}

}  // namespace diagnostics
