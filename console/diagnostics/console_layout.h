#pragma once

#include <QPoint>
#include <QSize>

namespace diagnostics {

// The console's sheets, in tab order.
enum class Sheet { MeterView, GateView, SignalGenerator, SystemChecks, SystemCheckConfig };

constexpr int kSheetCount = 5;

// The sheet a page number of the main window opens: 0 and 1 the meters, 2 to 5 the others in
// tab order; any other number the meters.
Sheet SheetForPage(int page);

// The tab caption of a sheet.
const char* SheetCaption(Sheet sheet);

// The help topic while a sheet is shown.
int SheetHelpContext(Sheet sheet);

// Whether a sheet's new page is placed before it is bound (else bound first).
bool PositionBeforeBinding(Sheet sheet);

// Where a page of `page` size sits in its sheet of `sheet` size: centred axes take
// (sheet - page) / 2, rounding toward zero, the others 0.
QPoint PagePosition(Sheet sheet, bool minimized, QSize sheetSize, QSize pageSize);

// The console's client size in each layout.
QSize ConsoleClientSize(bool minimized);

}  // namespace diagnostics
