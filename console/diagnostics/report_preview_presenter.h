#pragma once

#include <QMargins>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace diagnostics {

// The preview's zoom: fit the page's width, the whole page, or a percentage.
enum class ZoomMode { PageWidth, FullPage, Percent };

// What the zoom box and the three zoom buttons show for a zoom.
struct ZoomState {
    ZoomMode mode = ZoomMode::FullPage;
    int percent = 100;
    bool pageWidthDown = false;
    bool fullPageDown = true;
    bool hundredDown = false;
    QString boxText = QStringLiteral("Full Page");
};

// The zoom box's items, "Full Page" last (the choice at start).
QStringList ZoomBoxItems();
// The zoom a box text chooses: its leading digits make the percentage; below 25, "Page Width"
// fits the width and anything else the whole page.
ZoomState ZoomFromBoxText(const QString& text);
// The zoom a button sets (`Percent`: 100 %), with the box's matching item.
ZoomState ZoomFromButton(ZoomMode mode);

// The zoom factor at which a page of `pagePoints` (drawn at `pixelsPerPoint` times the factor)
// fits whole into a view's `viewport` that also holds the view's document `margins` around the
// page and its `pageSpacing` below it, so that the view needs no scroll bar.
double FullPageZoom(
    QSizeF pagePoints, QSize viewport, QMargins margins, int pageSpacing, double pixelsPerPoint);

struct PageControls {
    QString label;
    bool first = false;
    bool previous = false;
    bool next = false;
    bool last = false;
};

// The page label " Page: n of m" and the page buttons on page `page` (from 1) of `count`.
PageControls PageControlsFor(int page, int count);

}  // namespace diagnostics
