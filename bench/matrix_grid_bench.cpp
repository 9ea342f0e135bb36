// The crosspoint grid on the largest matrix (a Sarn, 37 rows of 42 columns), offscreen:
// - the full repaint of the scrolling grid from its data source's caches, beside a plain fill
//   of a widget of the same size painted the same way in the same run;
// - one level change written by a grid's data source (the level editor's write: the put, the
//   cache and the announcement) until a second grid over its own data source on the same unit
//   has repainted, beside the `Level` put alone on the unit's matrix. A level drag runs the
//   former for every slider step.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "console/shell/controls/timer_source.h"
#include "console/shell/qt_prompter.h"
#include "console/views/matrix_adapter_com.h"
#include "console/views/scroll_matrix.h"
#include "service/idl/matrix_interfaces.h"
#include "service/idl/unit_interfaces.h"
#include "service/objects/object_kinds.h"
#include "service/objects/site.h"

namespace {

constexpr QSize kGridArea(1400, 1000);
// Bounds the wait for the second grid's repaint: far above what one change takes.
constexpr int kMaxEventRounds = 1'000'000;

class PlainFill final : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::lightGray);
    }
};

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }

    int paints = 0;
};

struct SarnSite {
    SarnSite() {
        RegisterServerObjectKinds();
        SiteOptions options;
        options.startTick = false;
        site = CCOMQVXSite::Create(std::move(options));
        com::ComPtr<IDispatch> dispatch;
        site->get_AddUnit(ID_DovranceSarnUnit, 0, dispatch.ReleaseAndGetAddressOf());
        unit = dispatch.As<IQVXUnitObj>();
        unit->get_QVXMatrix(matrix.ReleaseAndGetAddressOf());
    }

    ~SarnSite() {
        matrix = nullptr;
        unit = nullptr;
        site = nullptr;
        CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), 10'000);
    }

    com::ComPtr<CCOMQVXSite> site;
    com::ComPtr<IQVXUnitObj> unit;
    com::ComPtr<IQVXMatrix> matrix;
};

// A scrolling grid over its own data source on the unit.
struct Grid {
    Grid(IQVXUnitObj& unit, shell::Prompter& prompter, controls::TimerSource& timers)
        : adapter(prompter), grid(prompter, timers, nullptr) {
        adapter.SetQvxUnit(&unit);
        grid.SetMatrixAdapter(&adapter);
        grid.resize(kGridArea);
    }

    ~Grid() { grid.SetMatrixAdapter(nullptr); }

    views::TMatrixAdapterCom adapter;
    views::TScrollMatrix grid;
};

// The first microphone row's crosspoint to output 1, routed so that it shows its level.
views::MatrixCell RoutedCell(views::TMatrixAdapterCom& adapter) {
    const views::MatrixCell cell{adapter.ColIndex(1, grp_O), adapter.RowIndex(1, grp_M)};
    adapter.SetStatus(cell.col, cell.row, MTRX_ENABLED);
    return cell;
}

void BM_FullRepaint_Grid(benchmark::State& state) {
    SarnSite sarn;
    shell::QtPrompter prompter(false);
    controls::QtTimerSource timers;
    Grid grid(*sarn.unit, prompter, timers);
    QImage target(kGridArea, QImage::Format_RGB32);
    for (auto _ : state) {
        grid.grid.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["rows"] = grid.adapter.RowCount();
    state.counters["cols"] = grid.adapter.ColCount();
}

void BM_FullRepaint_PlainFillBaseline(benchmark::State& state) {
    PlainFill fill;
    fill.resize(kGridArea);
    QImage target(kGridArea, QImage::Format_RGB32);
    for (auto _ : state) {
        fill.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_LevelChange_UntilSecondGridRepainted(benchmark::State& state) {
    SarnSite sarn;
    shell::QtPrompter prompter(false);
    controls::QtTimerSource timers;
    Grid editing(*sarn.unit, prompter, timers);
    Grid watching(*sarn.unit, prompter, timers);
    PaintCounter counter;
    watching.grid.installEventFilter(&counter);
    watching.grid.show();
    const views::MatrixCell cell = RoutedCell(editing.adapter);
    QCoreApplication::processEvents();
    double level = -60;
    for (auto _ : state) {
        level = level >= 12 ? -60 : level + 0.5;
        const int before = counter.paints;
        editing.adapter.SetLevel(cell.col, cell.row, level);
        int rounds = 0;
        while (counter.paints == before && ++rounds < kMaxEventRounds) {
            QCoreApplication::processEvents();
        }
        if (rounds == kMaxEventRounds) {
            state.SkipWithError("the second grid never repainted");
            break;
        }
    }
    if (watching.adapter.Level(cell.col, cell.row) != level) {
        state.SkipWithError("the second grid's data source missed the level");
    }
}

void BM_LevelChange_PutAloneBaseline(benchmark::State& state) {
    SarnSite sarn;
    sarn.matrix->put_Status(1, grp_M, 1, grp_O, MTRX_ENABLED);
    double level = -60;
    for (auto _ : state) {
        level = level >= 12 ? -60 : level + 0.5;
        sarn.matrix->put_Level(1, grp_M, 1, grp_O, level);
    }
}

BENCHMARK(BM_FullRepaint_Grid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRepaint_PlainFillBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelChange_UntilSecondGridRepainted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelChange_PutAloneBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
