#pragma once

#include <QPoint>
#include <QRect>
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

// Where a page of `page` size sits in its sheet of `sheet` size, of which the console shows
// `seen` (all of it, but where the console's contents scroll on a small screen): centred axes
// take (seen - page) / 2, rounding toward zero, from the start of what is seen, as far as the
// page stays inside its sheet (a page larger than its sheet takes (sheet - page) / 2, or 0
// where its sheet centres it only where it fits); the other axes 0.
QPoint PagePosition(Sheet sheet, bool minimized, QSize sheetSize, QRect seen, QSize pageSize);

// The console's client size in each layout.
QSize ConsoleClientSize(bool minimized);

}  // namespace diagnostics
