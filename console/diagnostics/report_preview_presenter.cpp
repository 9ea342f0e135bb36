/*
 * Works out what the preview shows without touching a widget: the zoom state for a box text or a
 * button, the full-page factor and the state of the page controls. Box texts and buttons end in
 * the same `ZoomState` values, so either way of choosing a zoom leaves the controls alike. The
 * functions keep no state between calls.
 */
#include "console/diagnostics/report_preview_presenter.h"

#include <algorithm>

namespace diagnostics {

namespace {

constexpr int kSmallestPercent = 25;
// However small the view, the page stays a pixel or so.
constexpr double kSmallestRoom = 1.0;

// "125%" runs through 1, 12 and 125 and stops at the sign; a text that starts with no digit gives
// 0.
int LeadingNumber(const QString& text) {
    int value = 0;
    for (const QChar c : text) {
        if (!c.isDigit()) {
            break;
        }
        value = value * 10 + c.digitValue();
    }
    return value;
}

}  // namespace

// These texts are also keys: `ZoomFromBoxText` reads them, and the `boxText` of a state has to
// equal one for the box to select it.
QStringList ZoomBoxItems() {
    return {QStringLiteral("25%"),
            QStringLiteral("50%"),
            QStringLiteral("75%"),
            QStringLiteral("100%"),
            QStringLiteral("125%"),
            QStringLiteral("150%"),
            QStringLiteral("175%"),
            QStringLiteral("200%"),
            QStringLiteral("250%"),
            QStringLiteral("Page Width"),
            QStringLiteral("Full Page")};
}

// "100%" also puts the 100 % button down. "20%" is under the limit and falls through to the full
// page.
ZoomState ZoomFromBoxText(const QString& text) {
    const int number = LeadingNumber(text);
    if (number >= kSmallestPercent) {
        return {.mode = ZoomMode::Percent,
                .percent = number,
                .pageWidthDown = false,
                .fullPageDown = false,
                .hundredDown = number == 100,
                .boxText = text};
    }
    if (text == QStringLiteral("Page Width")) {
        return ZoomFromButton(ZoomMode::PageWidth);
    }
    return ZoomFromButton(ZoomMode::FullPage);
}

ZoomState ZoomFromButton(ZoomMode mode) {
    switch (mode) {
        case ZoomMode::PageWidth:
            return {.mode = mode,
                    .percent = 100,
                    .pageWidthDown = true,
                    .fullPageDown = false,
                    .hundredDown = false,
                    .boxText = QStringLiteral("Page Width")};
        case ZoomMode::Percent:
            return {.mode = mode,
                    .percent = 100,
                    .pageWidthDown = false,
                    .fullPageDown = false,
                    .hundredDown = true,
                    .boxText = QStringLiteral("100%")};
        case ZoomMode::FullPage:
            break;
    }
    // The member defaults of `ZoomState` describe the full page.
    return {};
}

// The tighter direction decides. A 612 x 792 point page at 4/3 pixels per point is 816 x 1056; a
// 1000 x 800 viewport with margins of 6 and a spacing of 3 leaves 988 x 785, so the factor is
// min(1.21, 0.74) = 0.74.
double FullPageZoom(
    QSizeF pagePoints, QSize viewport, QMargins margins, int pageSpacing, double pixelsPerPoint) {
    const QSizeF page = pagePoints * pixelsPerPoint;
    // A page without width or height would mean a division by zero.
    if (page.isEmpty()) {
        return 1.0;
    }
    const double width =
        std::max(kSmallestRoom, double(viewport.width() - margins.left() - margins.right()));
    const double height = std::max(
        kSmallestRoom, double(viewport.height() - margins.top() - margins.bottom() - pageSpacing));
    return std::min(width / page.width(), height / page.height());
}

// Page 1 of 1 turns all four buttons off; page 2 of 5 turns them all on.
PageControls PageControlsFor(int page, int count) {
    const bool notFirst = page > 1;
    const bool notLast = page < count;
    return {.label = QStringLiteral(" Page: %1 of %2").arg(page).arg(count),
            .first = notFirst,
            .previous = notFirst,
            .next = notLast,
            .last = notLast};
}

}  // namespace diagnostics
