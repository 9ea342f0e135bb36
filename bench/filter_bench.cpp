// The filter plot's arithmetic and painting: the full recomputation of one plot (15 sections,
// 1,000 frequencies, magnitude and phase) and the drag step (the active section at every fourth
// column times the stored others), each against a plain loop over the same biquads; eight
// plots' curves painted offscreen after a drag step against a plain fill of the same image.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "console/processing/filter/filter_plot_geometry.h"
#include "console/processing/filter/filter_response.h"

namespace {

using processing::FilterCoefficients;
using processing::FilterSectionValues;

// Also the plot width in DragSetup's geometry, so at ratio 1 there is one sample for each pixel
// column.
constexpr int kColumns = 1000;
constexpr int kRatio = 4;

std::vector<FilterCoefficients> FifteenSections() {
    // Each row must be one that ComputeCoefficients accepts, because its result is dereferenced
    // below without a check. The first row becomes section 0, which the drag benchmarks treat as
    // the active one.
    const FilterSectionValues values[] = {
        {6, 100, 6, 1, 12, 2},
        {6, 250, -3, 0.5, 12, 2},
        {6, 600, 4, 2, 12, 2},
        {6, 1200, -6, 1, 12, 2},
        {6, 3000, 3, 0.33, 12, 2},
        {4, 200, 5, 0, 12, 2},
        {5, 8000, -4, 0, 12, 2},
        {9, 80, 0, 0, 24, 3},
        {9, 16000, 0, 0, 18, 2},
        {10, 120, 0, 0, 24, 3},
        {8, 12000, 0, 0, 24, 2},
        {11, 5000, 0, 0.2, 12, 2},
        {1, 700, 0, 0, 12, 2},
        {7, 1500, 0, 0, 12, 2},
        {2, 18000, 0, 0, 12, 2},
    };
    std::vector<FilterCoefficients> sections;
    for (const auto& v : values) {
        sections.push_back(*processing::ComputeCoefficients(v));
    }
    return sections;
}

std::vector<double> Frequencies(int ratio) {
    std::vector<double> f;
    // The samples come back as base-ten logarithms, so each is raised to a frequency here: 3
    // becomes 1000.
    for (double l : processing::SampleLogFrequencies(20, 20000, kColumns, ratio)) {
        f.push_back(std::pow(10.0, l));
    }
    return f;
}

// The same biquads evaluated by hand: the angles once per frequency, no exception checks.
std::complex<double> PlainProduct(const std::vector<FilterCoefficients>& sections, double f) {
    const double w = 2 * std::numbers::pi * f / processing::kFilterSampleRate;
    // The sines enter numerator and denominator with a plus sign, which gives the complex
    // conjugate of the response taken at e^(-jw). The magnitude is the same either way; the phase
    // changes sign.
    const double c1 = std::cos(w), s1 = std::sin(w), c2 = std::cos(2 * w), s2 = std::sin(2 * w);
    std::complex<double> h = 1;
    for (const auto& node : sections) {
        // A node may be a cascade of several biquads, so its response is the product over
        // sectionCount of them. The denominator starts at 1 because the coefficients are already
        // divided by a0.
        for (int i = 0; i < node.sectionCount; ++i) {
            const auto& s = node.sections[i];
            h *= std::complex<double>(s.b0 + s.b1 * c1 + s.b2 * c2, s.b1 * s1 + s.b2 * s2) /
                 std::complex<double>(1 + s.a1 * c1 + s.a2 * c2, s.a1 * s1 + s.a2 * s2);
        }
    }
    return h;
}

void FullRecomputation(benchmark::State& state) {
    // Coefficients, frequencies and result arrays are prepared before the timed loop, so an
    // iteration pays only for evaluating the responses and converting them.
    const auto sections = FifteenSections();
    const auto frequencies = Frequencies(1);
    std::vector<double> db(frequencies.size()), phase(frequencies.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < frequencies.size(); ++i) {
            std::complex<double> h = 1;
            for (const auto& node : sections) {
                h *= processing::NodeResponse(node, frequencies[i]);
            }
            db[i] = processing::MagnitudeDb(h);
            phase[i] = processing::PhaseAngle(h);
        }
        // Nothing reads the results, so without these calls the compiler could drop the work being
        // measured.
        benchmark::DoNotOptimize(db.data());
        benchmark::DoNotOptimize(phase.data());
    }
}

BENCHMARK(FullRecomputation);

void FullRecomputationPlainLoop(benchmark::State& state) {
    const auto sections = FifteenSections();
    const auto frequencies = Frequencies(1);
    std::vector<double> db(frequencies.size()), phase(frequencies.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < frequencies.size(); ++i) {
            const std::complex<double> h = PlainProduct(sections, frequencies[i]);
            db[i] = 20 * std::log10(std::abs(h));
            phase[i] = std::arg(h);
        }
        benchmark::DoNotOptimize(db.data());
        benchmark::DoNotOptimize(phase.data());
    }
}

BENCHMARK(FullRecomputationPlainLoop);

struct DragSetup {
    // The two initialisers run before the constructor body, which needs both to fill the stored
    // products.
    std::vector<FilterCoefficients> sections = FifteenSections();
    std::vector<double> frequencies = Frequencies(kRatio);
    std::vector<std::complex<double>> others;
    processing::FilterPlotGeometry geometry{20, 20000, -18, 18, kColumns, 300};

    DragSetup() {
        // Section 0 is left out because the drag step multiplies it back in. Entry i of the stored
        // products belongs to entry i of the frequencies, so the two must keep the same length and
        // order.
        const std::vector<FilterCoefficients> rest(sections.begin() + 1, sections.end());
        for (double f : frequencies) {
            others.push_back(PlainProduct(rest, f));
        }
    }
};

void DragStep(benchmark::State& state) {
    DragSetup s;
    std::vector<int> y(s.frequencies.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < s.frequencies.size(); ++i) {
            // One node is evaluated per frequency instead of fifteen. The stored factor comes from
            // PlainProduct and the other from NodeResponse; only the magnitude is used, and that
            // is the product of both magnitudes whatever sign convention each has for phase.
            const auto h = s.others[i] * processing::NodeResponse(s.sections[0], s.frequencies[i]);
            y[i] = s.geometry.CurveY(processing::MagnitudeDb(h));
        }
        benchmark::DoNotOptimize(y.data());
    }
}

BENCHMARK(DragStep);

void DragStepPlainLoop(benchmark::State& state) {
    DragSetup s;
    // A list of one, so that PlainProduct evaluates the active section alone.
    const std::vector<FilterCoefficients> active{s.sections[0]};
    std::vector<int> y(s.frequencies.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < s.frequencies.size(); ++i) {
            const auto h = s.others[i] * PlainProduct(active, s.frequencies[i]);
            // The range -18 to 18 dB written out over a height of 300, with y growing downwards:
            // 18 dB gives 0, 6 dB gives 100, 0 dB gives 150 and -18 dB gives 300. These numbers
            // must match DragSetup's geometry for the comparison to hold.
            y[i] = static_cast<int>(
                std::nearbyint(300 - (20 * std::log10(std::abs(h)) + 18) * 300 / 36));
        }
        benchmark::DoNotOptimize(y.data());
    }
}

BENCHMARK(DragStepPlainLoop);

// Eight plots of 600 columns: seven stored curves, the dragged one recomputed at every fourth
// column, painted with fifteen nodes over the cached grid.
void EightPlotsDragAndRepaint(benchmark::State& state) {
    DragSetup s;
    // Narrower than the geometry in DragSetup, whose frequencies are reused below; CurveX places
    // them on this width.
    const processing::FilterPlotGeometry geometry(20, 20000, -18, 18, 600, 300);
    const auto full = Frequencies(1);
    std::vector<std::vector<QPoint>> curves(8);
    for (int p = 1; p < 8; ++p) {
        for (std::size_t i = 0; i < full.size(); i += 2) {
            // Dividing the level by p + 1 spreads the stored curves apart: where the response is
            // 12 dB, curve 1 shows 6 dB and curve 7 shows 1.5 dB.
            curves[p].emplace_back(
                geometry.CurveX(full[i]),
                geometry.CurveY(processing::MagnitudeDb(PlainProduct(s.sections, full[i])) /
                                (p + 1)));
        }
    }
    QImage grid(600, 300, QImage::Format_RGB32);
    grid.fill(Qt::white);
    QImage target(670, 342, QImage::Format_RGB32);
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so later iterations refill it without allocating.
        curves[0].clear();
        for (std::size_t i = 0; i < s.frequencies.size(); ++i) {
            const auto h = s.others[i] * processing::NodeResponse(s.sections[0], s.frequencies[i]);
            curves[0].emplace_back(geometry.CurveX(s.frequencies[i]),
                                   geometry.CurveY(processing::MagnitudeDb(h)));
        }
        target.fill(Qt::black);
        // QImage shares its pixels until one copy is written to, so the real copy is made when
        // painting starts on the plot, and the grid stays blank for the next iteration.
        QImage plot = grid;
        {
            // The inner scope ends this painter before the plot is drawn into the target.
            QPainter painter(&plot);
            // Counting down paints the dragged curve, number 0, last and therefore on top. It is
            // black and two pixels wide; the others are one pixel wide, in greys up to 0x707070.
            for (int p = 7; p >= 0; --p) {
                painter.setPen(QPen(QColor::fromRgb(0x101010 * p), p == 0 ? 2 : 1));
                painter.drawPolyline(curves[p].data(), static_cast<int>(curves[p].size()));
            }
        }
        QPainter painter(&target);
        painter.drawImage(35, 10, plot);
        painter.setBrush(Qt::yellow);
        for (int n = 0; n < 15; ++n) {
            painter.drawEllipse(40 + n * 40, 150, 11, 11);
        }
        benchmark::DoNotOptimize(target.constBits());
    }
}

BENCHMARK(EightPlotsDragAndRepaint);

void PlainFillOfTheSameImage(benchmark::State& state) {
    // Size and format must stay equal to the target in EightPlotsDragAndRepaint, or the two times
    // no longer compare.
    QImage target(670, 342, QImage::Format_RGB32);
    for (auto _ : state) {
        target.fill(Qt::black);
        benchmark::DoNotOptimize(target.constBits());
    }
}

BENCHMARK(PlainFillOfTheSameImage);

}  // namespace
