/*
 * Helpers for tests that look at a report preview or its saved PDF. One polls grabs of the page
 * area until dark pixels appear; the other renders a PDF's first pages to PNG files.
 */
#include "tests/console/diagnostics/report_pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPdfDocument>
#include <QPdfView>
#include <algorithm>

#include "console/diagnostics/report_preview.h"
#include "platform/sync/clock.h"

namespace diagnostics {

namespace {

constexpr platform::sync::Tick kPaintWaitMs = 5'000;

// Printed text on the page: a pixel near black.
bool ShowsText(const QImage& image) {
    // Every second row is read, and the first dark pixel ends the scan, so only a blank page costs
    // a full pass.
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 64) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool WaitForPreviewPaint(TfrmReportPreview& preview) {
    QWidget& pages = *preview.View().viewport();
    platform::sync::SteadyClock clock;
    const platform::sync::Tick end = clock.Now() + kPaintWaitMs;
    // The grab itself paints the viewport, and the event processing below lets the finished page
    // arrive before the next grab.
    while (!ShowsText(pages.grab().toImage())) {
        if (clock.Now() >= end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

int SavePdfPagePictures(const QString& path, const QString& name, int maxPages) {
    const QString folder = qEnvironmentVariable("TESSARYN_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        return 0;
    }
    QDir().mkpath(folder);
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None) {
        return 0;
    }
    const int pages = std::min(document.pageCount(), maxPages);
    for (int page = 0; page < pages; ++page) {
        // Points times 1.5: a 612 by 792 page becomes 918 by 1188 pixels.
        const QSize size = (document.pagePointSize(page) * 1.5).toSize();
        document.render(page, size)
            .save(QDir(folder).filePath(QStringLiteral("%1-page%2.png").arg(name).arg(page + 1)));
    }
    return pages;
}

}  // namespace diagnostics
