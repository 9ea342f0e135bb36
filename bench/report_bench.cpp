// The site report of a site of 32 units of every model, offscreen, against the real service
// objects in this process:
// - filling its rows from the service's objects;
// - placing its bands on pages;
// - writing its PDF (painting every page and adding the author);
// beside painting as many pages of plain text onto a QPdfWriter in the same run.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <memory>

#include "bench/served_console.h"
#include "bench/site_units.h"
#include "console/diagnostics/report_data.h"
#include "console/diagnostics/report_layouts.h"
#include "console/diagnostics/report_pdf.h"
#include "console/shell/site_item.h"
#include "console/shell/site_manager.h"
#include "console/shell/unit_item.h"

namespace {

// Builds one site, fills its report and lays it out once, then times the three stages apart: rows
// are filled afresh from the site, while pagination and PDF writing start from the stored layout.
// The benchmarks share one Bench, made on first use and kept until the process exits, so none of
// them may change it. The page count taken during setup also sets how many pages the plain-text
// baseline draws.
constexpr int kUnitCount = 32;
constexpr int kModels[] = {52, 50, 51, 53, 54, 55};
// Fixed, so the layout does not depend on when the benchmark runs.
const QDateTime kPrinted(QDate(2026, 12, 14), QTime(12, 0));

struct Bench : bench::ServedConsole {
    Bench() : ServedConsole("report-bench") {
        manager = std::make_unique<shell::TQVXSiteManager>(context, owner);
        site = manager->Sites().NewSite();
        bench::AddUnitsInTurn(*site, kModels, kUnitCount);
        report = diagnostics::FillSiteReport(site->Site(), QStringLiteral("<None>"));
        layout = diagnostics::SiteReportLayout(report, kPrinted);
        // The sections get the paintable height in points less the page header and the footer.
        // BM_SiteReport_Paginate passes the same body height, so its result has the page count
        // stored here.
        const QRectF page =
            diagnostics::ReportPageLayout(layout.orientation).paintRect(QPageLayout::Point);
        body = page.height() - layout.pageHeader.height - layout.footerHeight;
        pages = static_cast<int>(diagnostics::Paginate(layout.sections, body).size());
    }

    // The sites go before their manager, and both before the base destructor stops the binding
    // they work through.
    ~Bench() {
        manager->Sites().Clear();
        manager.reset();
    }

    // Declared before manager, so it is built earlier and destroyed later than the manager that is
    // given it.
    bench::AcceptingOwner owner;
    std::unique_ptr<shell::TQVXSiteManager> manager;
    shell::TQVXSiteItem* site = nullptr;
    diagnostics::SiteReport report;
    diagnostics::ReportLayout layout;
    double body = 0;
    int pages = 0;
};

Bench& TheBench() {
    static Bench bench;
    return bench;
}

void BM_SiteReport_FillRows(benchmark::State& state) {
    Bench& bench = TheBench();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            diagnostics::FillSiteReport(bench.site->Site(), QStringLiteral("<None>")));
    }
    // Counts the units that reached the report, which can be fewer than kUnitCount when the site's
    // rules refuse some.
    state.counters["units"] = static_cast<double>(bench.report.units.size());
}

BENCHMARK(BM_SiteReport_FillRows)->Unit(benchmark::kMillisecond);

void BM_SiteReport_Paginate(benchmark::State& state) {
    Bench& bench = TheBench();
    for (auto _ : state) {
        benchmark::DoNotOptimize(diagnostics::Paginate(bench.layout.sections, bench.body));
    }
    state.counters["pages"] = bench.pages;
}

BENCHMARK(BM_SiteReport_Paginate)->Unit(benchmark::kMicrosecond);

void BM_SiteReport_WritePdf(benchmark::State& state) {
    Bench& bench = TheBench();
    for (auto _ : state) {
        benchmark::DoNotOptimize(diagnostics::RenderPdf(bench.layout, "title", "author"));
    }
    state.counters["pages"] = bench.pages;
}

BENCHMARK(BM_SiteReport_WritePdf)->Unit(benchmark::kMillisecond);

void BM_PlainTextPdfBaseline(benchmark::State& state) {
    Bench& bench = TheBench();
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(diagnostics::ReportPageLayout(QPageLayout::Landscape));
        QPainter painter(&writer);
        for (int page = 0; page < bench.pages; ++page) {
            // Starting the painter has already opened the first page, so 3 pages take 2 calls.
            if (page > 0) {
                writer.newPage();
            }
            for (int line = 0; line < 40; ++line) {
                painter.drawText(100, 100 + line * 200, QStringLiteral("Plain line %1").arg(line));
            }
        }
        // Ending the painter completes the PDF, so its closing part is in the bytes and in the
        // measured time.
        painter.end();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pages"] = bench.pages;
}

BENCHMARK(BM_PlainTextPdfBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
