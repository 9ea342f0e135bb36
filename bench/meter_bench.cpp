// A 200-pixel level meter fed a new level and painted offscreen, beside a plain fill of a widget
// of the same size painted the same way in the same run. The unit and meter views show many
// meters at the service's 100 ms polling: 100 meters at 10 Hz are 1,000 level changes a second,
// so the share of one core is 1,000 × the time per change.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "console/shell/controls/meter.h"
#include "console/shell/controls/timer_source.h"

namespace {

constexpr int kLength = 200;
constexpr int kThickness = 10;
constexpr double kChangesPerSecond = 100 * 10;

class PlainFill final : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
    }
};

void Report(benchmark::State& state) {
    state.counters["core_share_100_meters_10Hz"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / kChangesPerSecond,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MeterLevelAndPaint(benchmark::State& state) {
    controls::QtTimerSource timers;
    controls::TvnMeter meter(timers);
    meter.resize(kThickness, kLength);
    meter.SetRange(-30, 20);
    QImage target(meter.size(), QImage::Format_RGB32);
    double level = -30;
    for (auto _ : state) {
        level = level >= 20 ? -30 : level + 0.7;
        meter.SetLevel(level);
        meter.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    Report(state);
}

BENCHMARK(BM_MeterLevelAndPaint);

void BM_PlainFillPaint(benchmark::State& state) {
    PlainFill widget;
    widget.resize(kThickness, kLength);
    QImage target(widget.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        widget.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    Report(state);
}

BENCHMARK(BM_PlainFillPaint);

}  // namespace
