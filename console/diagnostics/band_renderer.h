#pragma once

#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace diagnostics {

// A strip of a report page, `height` points tall, painted into the rectangle it is given (in
// points, the page's printable width wide).
struct Band {
    double height = 0;
    std::function<void(QPainter&, const QRectF&)> paint;
};

// Bands printed one below the other. A section kept together moves whole to the next page
// when it does not fit what is left of this one; one taller than a page runs over pages band by
// band, as does a section not kept together. `pageBreakAfter` starts a new page after it.
struct Section {
    std::vector<Band> bands;
    bool keepTogether = false;
    bool pageBreakAfter = false;
};

// A report: its pages' orientation on Letter paper, a header printed at the top of every page
// and a footer at the bottom that is told the page number and the page count.
struct ReportLayout {
    QString title;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    Band pageHeader;
    double footerHeight = 0;
    std::function<void(QPainter&, const QRectF&, int page, int pageCount)> paintFooter;
    std::vector<Section> sections;
};

// Where a band lands: its section and band index and its top within the page body.
struct Placement {
    std::size_t section = 0;
    std::size_t band = 0;
    double top = 0;
};

using Page = std::vector<Placement>;

// Places every band before anything is painted, so that the page count is known to every
// footer. `bodyHeight`: the height between the page header and the footer. Always one page at
// least.
std::vector<Page> Paginate(const std::vector<Section>& sections, double bodyHeight);

// Letter paper in the orientation, half-inch margins.
QPageLayout ReportPageLayout(QPageLayout::Orientation orientation);

// Paints the whole report onto `device` (already set to the report's page layout), one page
// after the other; the number of pages.
int RenderReport(const ReportLayout& layout, QPagedPaintDevice& device);

}  // namespace diagnostics
