// The Sarn's unit picture given a full refresh (the values of its 80 channels and 12 unit
// values, then one repaint) and one presence value with its repaint, as the unit reports those
// live; each beside a plain fill of a widget of the same size painted the same way in the same
// run.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>
#include <QPainter>

#include "console/shell/unit_picture/svg_unit_movie.h"

namespace {

const QSize kSize(654, 608);

class PlainFill final : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
    }
};

QByteArray SarnDrawing() {
    QFile file(TESSARYN_SARN_DRAWING);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The "Write" values of a full refresh of the Sarn: 80 channels, then its 12 unit values.
std::vector<QString> FullRefresh(int round) {
    std::vector<QString> writes;
    const QString mute = round % 2 == 0 ? "True" : "False";
    for (int n = 1; n <= 8; ++n) {
        writes.push_back(QStringLiteral("-3|M|%1|1|Mic %1^-12.5^True^False^%2").arg(n).arg(mute));
        writes.push_back(QStringLiteral("-7|P|%1|1|True^False^0.0^%2^Proc %1").arg(n).arg(mute));
    }
    for (int n = 9; n <= 12; ++n) {
        writes.push_back(QStringLiteral("-4|L|%1|1|Line %1^3.0^%2^False").arg(n).arg(mute));
    }
    for (int n = 1; n <= 12; ++n) {
        writes.push_back(QStringLiteral("-6|E|%1|1|Bus in %1^Bus out %1").arg(n));
    }
    for (int n = 1; n <= 13; ++n) {
        writes.push_back(QStringLiteral("-10|O|%1|1|False^%2^-10.0^Output %1").arg(n).arg(mute));
    }
    for (int n = 1; n <= 4; ++n) {
        writes.push_back(QStringLiteral("-8|F|%1|1|-20.0^%2^Fader %1").arg(n).arg(mute));
    }
    writes.push_back(QStringLiteral("-5|R|1|1|Phone in^0.0^%1^False").arg(mute));
    writes.push_back(QStringLiteral("-11|T|1|1|False^%1^-6.0^Phone out").arg(mute));
    for (int n = 1; n <= 8; ++n) {
        writes.push_back(QStringLiteral("101|M|%1|1|%2").arg(n).arg(n % 2));
    }
    for (int n = 1; n <= 12; ++n) {
        writes.push_back(QStringLiteral("-12|M|%1|1|False").arg(n));
    }
    for (int id = 186; id <= 197; ++id) {
        writes.push_back(QStringLiteral("%1|M|1|1|%2").arg(id).arg(round & 0xFF));
    }
    return writes;
}

// The Sarn's picture at the unit view's size; its player is `movie`.
struct SarnPicture {
    SarnPicture() {
        host.resize(kSize);
        movie.resize(kSize);
    }

    QWidget host;
    shell::unit_picture::SvgUnitMovie movie{host};
};

void BM_SarnFullRefresh(benchmark::State& state) {
    SarnPicture picture;
    auto& movie = picture.movie;
    if (!movie.Load(SarnDrawing())) {
        state.SkipWithError("the Sarn drawing did not load");
        return;
    }
    const std::vector<QString> even = FullRefresh(0);
    const std::vector<QString> odd = FullRefresh(1);
    QImage target(kSize, QImage::Format_RGB32);
    int round = 0;
    for (auto _ : state) {
        for (const QString& write : ++round % 2 == 0 ? even : odd) {
            movie.SetVariable(QStringLiteral("Write"), write);
        }
        movie.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["writes"] = static_cast<double>(even.size());
}

BENCHMARK(BM_SarnFullRefresh);

void BM_SarnPresenceValue(benchmark::State& state) {
    SarnPicture picture;
    auto& movie = picture.movie;
    if (!movie.Load(SarnDrawing())) {
        state.SkipWithError("the Sarn drawing did not load");
        return;
    }
    for (const QString& write : FullRefresh(0)) {
        movie.SetVariable(QStringLiteral("Write"), write);
    }
    QImage target(kSize, QImage::Format_RGB32);
    int mask = 0;
    for (auto _ : state) {
        mask = (mask + 1) & 0xFFF;
        movie.SetVariable(QStringLiteral("Write"), QStringLiteral("186|M|1|1|%1").arg(mask));
        movie.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}

BENCHMARK(BM_SarnPresenceValue);

void BM_PlainFillPaint(benchmark::State& state) {
    PlainFill widget;
    widget.resize(kSize);
    QImage target(kSize, QImage::Format_RGB32);
    for (auto _ : state) {
        widget.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}

BENCHMARK(BM_PlainFillPaint);

}  // namespace
