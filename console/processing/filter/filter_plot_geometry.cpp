/*
 * Converts between frequencies or levels and plot pixels, on a logarithmic x axis and a linear y
 * axis. The constructor turns the ranges and the area into two scales and an offset, which the
 * mapping methods then apply; a range that is empty or reversed leaves its scale at zero, and
 * IsDrawable reports that. The free functions walk the frequency grid by index and build labels
 * and rectangles from it or from plain numbers.
 */
#include "console/processing/filter/filter_plot_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace processing {
namespace {

// A factor of exactly two does not earn a label of its own.
constexpr double kLabelSpacing = 0.30103;
// How far beyond the area a curve value may lie before it is clamped (in areas).
constexpr double kClampBand = 2.0;

// std::clamp would hand a NaN straight back, and converting that to int is undefined, so NaN
// becomes the low end; infinities are clamped as usual.
double ClampFinite(double value, double low, double high) {
    if (std::isnan(value)) {
        return low;
    }
    return std::clamp(value, low, high);
}

}  // namespace

// Index 12 gives decade 11 / 9 = 1 and digit 11 % 9 + 1 = 3, so 30 Hz.
double GridFrequency(int index) {
    const int decade = (index - 1) / 9;
    const int digit = (index - 1) % 9 + 1;
    double frequency = digit;
    for (int i = 0; i < decade; ++i) {
        frequency *= 10;
    }
    return frequency;
}

int GridIndexOf(double frequency) {
    const double f = std::max(frequency, 1.0);
    int index = 1;
    while (GridFrequency(index + 1) <= f) {
        ++index;
    }
    return index;
}

int SnapToGrid(int frequency) {
    return static_cast<int>(GridFrequency(GridIndexOf(frequency)));
}

int RoundPixel(double value) {
    return static_cast<int>(std::nearbyint(value));
}

FilterPlotGeometry::FilterPlotGeometry(
    double freqMin, double freqMax, double dbMin, double dbMax, int width, int height)
    : m_dbMin(dbMin), m_dbMax(dbMax), m_width(width), m_height(height) {
    if (freqMin > 0 && freqMax > freqMin) {
        // For 20 to 20000 Hz over 300 pixels the scale is 100 pixels per decade and the offset
        // 130.1, so 200 Hz lands at 230.1 - 130.1 = 100.
        m_xScale = width / (std::log10(freqMax) - std::log10(freqMin));
        m_xOffset = std::log10(freqMin) * m_xScale;
    }
    if (dbMax > dbMin) {
        m_yScale = height / (dbMax - dbMin);
    }
}

bool FilterPlotGeometry::IsDrawable() const {
    return m_width > 0 && m_height > 0 && m_xScale > 0 && m_yScale > 0;
}

double FilterPlotGeometry::XOfFrequency(double frequency) const {
    return std::log10(frequency) * m_xScale - m_xOffset;
}

// Divides by the scale, so it needs a drawable geometry, as does DbOfHeight.
double FilterPlotGeometry::FrequencyOfX(double x) const {
    return std::pow(10.0, (x + m_xOffset) / m_xScale);
}

double FilterPlotGeometry::HeightOfDb(double db) const {
    return (db - m_dbMin) * m_yScale;
}

double FilterPlotGeometry::BitmapYOfDb(double db) const {
    return m_height - HeightOfDb(db);
}

double FilterPlotGeometry::DbOfHeight(double height) const {
    return height / m_yScale + m_dbMin;
}

int FilterPlotGeometry::CurveX(double frequency) const {
    const double band = kClampBand * m_width;
    return RoundPixel(ClampFinite(XOfFrequency(frequency), -band, m_width + band));
}

// In an area 100 high the result stays within -200 and 300.
int FilterPlotGeometry::CurveY(double db) const {
    const double band = kClampBand * m_height;
    return RoundPixel(ClampFinite(BitmapYOfDb(db), -band, m_height + band));
}

int FilterPlotGeometry::PhaseLabelY(int degrees) const {
    return (m_height - 1) - RoundPixel((m_height - 1) / 360.0 * (degrees + 180));
}

std::vector<AxisLabel> FrequencyLabels(double freqMin, double freqMax) {
    std::vector<AxisLabel> labels;
    // Stands for 0.1 Hz, so the first grid frequency, at least 1 Hz, gets a label. From 20 to
    // 20000 Hz the labels are 20, 50, 200, 500, 2 K, 5 K and 20 K.
    double last = -1;
    for (int i = GridIndexOf(freqMin); i <= GridIndexOf(freqMax); ++i) {
        const double f = GridFrequency(i);
        if (std::log10(f) - last <= kLabelSpacing) {
            continue;
        }
        last = std::log10(f);
        char text[32];
        if (f >= 1000) {
            std::snprintf(text, sizeof text, "%d K", RoundPixel(f / 1000));
        } else {
            std::snprintf(text, sizeof text, "%d", RoundPixel(f));
        }
        labels.push_back({f, text});
    }
    return labels;
}

// The lower bound of 1 keeps the loop in DbLabels moving for ranges under 18 dB. A range of -20 to
// 20 gives 40 / 18 = 2.
int DbLabelStep(int dbMin, int dbMax) {
    return std::max(1, (dbMax - dbMin) / 18);
}

std::vector<AxisLabel> DbLabels(int dbMin, int dbMax) {
    std::vector<AxisLabel> labels;
    const int step = DbLabelStep(dbMin, dbMax);
    for (int v = dbMin; v <= dbMax; v += step) {
        labels.push_back({static_cast<double>(v), std::to_string(v)});
    }
    return labels;
}

IntRect NodeHitRect(double cx, double cy, int radius) {
    return {RoundPixel(cx - radius),
            RoundPixel(cy - radius),
            RoundPixel(cx + radius),
            RoundPixel(cy + radius)};
}

// A hit rectangle of 10, 10, 20, 20 with radius 5 gives 12, 5, 18, 10; handle and node share the
// row at hit.top.
IntRect HandleRect(const IntRect& hit, int radius) {
    return {hit.left + radius / 2, hit.top - radius, hit.right - radius / 2, hit.top};
}

}  // namespace processing
