/*
 * Lays out a report's bands on pages and then paints them. Paginate works on heights alone and
 * yields section and band indexes with their tops; RenderReport looks the bands up again by those
 * indexes, so the layout must stay unchanged in between. All measures are points, and scaling to
 * the device happens once per page.
 */
#include "console/diagnostics/band_renderer.h"

#include <QMarginsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

namespace diagnostics {

namespace {

constexpr double kMargin = 36;  // points: half an inch

double HeightOf(const Section& section) {
    double height = 0;
    for (const Band& band : section.bands) {
        height += band.height;
    }
    return height;
}

}  // namespace

// With a body of 100, loose bands of 60, 30 and 30 land at 0 and 60 on the first page and at 0 on
// the second.
std::vector<Page> Paginate(const std::vector<Section>& sections, double bodyHeight) {
    std::vector<Page> pages(1);
    double y = 0;
    const auto newPage = [&] {
        pages.emplace_back();
        y = 0;
    };
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const Section& section = sections[s];
        const double height = HeightOf(section);
        // At 60 of 100, a kept section 50 tall moves on whole; one 120 tall starts here, since no
        // page could hold it.
        if (section.keepTogether && y > 0 && y + height > bodyHeight && height <= bodyHeight) {
            newPage();
        }
        for (std::size_t b = 0; b < section.bands.size(); ++b) {
            const double bandHeight = section.bands[b].height;
            // The test for y > 0 keeps a band taller than the body from leaving a blank page
            // before it.
            if (y > 0 && y + bandHeight > bodyHeight) {
                newPage();
            }
            pages.back().push_back({s, b, y});
            y += bandHeight;
        }
        // A break after the last section is ignored, as it would add an empty page.
        if (section.pageBreakAfter && s + 1 < sections.size()) {
            newPage();
        }
    }
    return pages;
}

QPageLayout ReportPageLayout(QPageLayout::Orientation orientation) {
    return {QPageSize(QPageSize::Letter),
            orientation,
            QMarginsF(kMargin, kMargin, kMargin, kMargin),
            QPageLayout::Point};
}

int RenderReport(const ReportLayout& layout, QPagedPaintDevice& device) {
    const QRectF paper = ReportPageLayout(layout.orientation).paintRect(QPageLayout::Point);
    const double width = paper.width();
    // Upright Letter leaves 540 by 720 points inside the margins; a header of 40 and a footer of
    // 20 leave a body of 660.
    const double body = paper.height() - layout.pageHeader.height - layout.footerHeight;
    const std::vector<Page> pages = Paginate(layout.sections, body);
    QPainter painter(&device);
    // Layouts are drawn in points whatever the device's resolution.
    const double scale = device.logicalDpiX() / 72.0;
    const int count = static_cast<int>(pages.size());
    for (int n = 0; n < count; ++n) {
        // The painter already starts on the first page, so only later ones are requested.
        if (n > 0) {
            device.newPage();
        }
        // Saved and restored per page, otherwise the scale would multiply from page to page and
        // painter settings would carry over.
        painter.save();
        painter.scale(scale, scale);
        if (layout.pageHeader.paint) {
            layout.pageHeader.paint(painter, {0, 0, width, layout.pageHeader.height});
        }
        const double top = layout.pageHeader.height;
        for (const Placement& place : pages[static_cast<std::size_t>(n)]) {
            const Band& band = layout.sections[place.section].bands[place.band];
            // A band without a paint function still takes up its height, so it can serve as a gap.
            if (band.paint) {
                band.paint(painter, {0, top + place.top, width, band.height});
            }
        }
        if (layout.paintFooter) {
            layout.paintFooter(
                painter,
                {0, paper.height() - layout.footerHeight, width, layout.footerHeight},
                n + 1,
                count);
        }
        painter.restore();
    }
    return count;
}

}  // namespace diagnostics
