/*
 * Holds a meter's level, peak and range, and the arithmetic that turns them into lit lines,
 * coordinates and colours. A setter checks its input, updates the fields and then tells the
 * listener, so a callback reads the new state. The peak follows the level outwards at once, but
 * falls back only through PeakFallCheck or Reset, or when a limit or range change moves it.
 * Reverse scale swaps which limit counts as the bottom.
 */
#include "console/shell/controls/meter_model.h"

#include <algorithm>
#include <cmath>

namespace controls {

namespace {

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int Nearest(double x) {
    return static_cast<int>(std::nearbyint(x));
}

// Shades from `from` at `start` to `to` at `end`, channel by channel.
QRgb Shade(QRgb from, QRgb to, int start, int end, int i) {
    // A section without length takes the start colour instead of dividing by zero.
    const double t = end > start ? static_cast<double>(i - start) / (end - start) : 0.0;
    const auto channel = [t](int a, int b) { return Nearest(a + (b - a) * t); };
    return qRgb(channel(qRed(from), qRed(to)),
                channel(qGreen(from), qGreen(to)),
                channel(qBlue(from), qBlue(to)));
}

QRgb Average(QRgb a, QRgb b) {
    const auto channel = [](int x, int y) { return Nearest((x + y) / 2.0); };
    return qRgb(
        channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)));
}

// Shading of one section from `low` at p to `high` at q through their average at m.
QRgb Section(QRgb low, QRgb high, int p, int m, int q, int i) {
    const QRgb middle = Average(low, high);
    return i < m ? Shade(low, middle, p, m, i) : Shade(middle, high, m, q, i);
}

}  // namespace

QRgb MeterLineColour(const MeterColours& colours, int length, int i) {
    const double p1 = colours.colorPos1 / 100.0;
    const double p2 = colours.colorPos2 / 100.0;
    const double p3 = colours.colorPos3 / 100.0;
    const int pos1 = Nearest(length * p1);
    const int pos2 = Nearest(length * p2);
    const int pos3 = Nearest(length * p3);
    if (i < pos1) {
        return colours.sectionColor1;
    }
    if (i < pos2) {
        const int mid1 = Nearest(length * (p1 + (p2 - p1) * colours.colorMidPos1 / 100.0));
        return Section(colours.sectionColor1, colours.sectionColor2, pos1, mid1, pos2, i);
    }
    if (i < pos3) {
        const int mid2 = Nearest(length * (p2 + (p3 - p2) * colours.colorMidPos2 / 100.0));
        return Section(colours.sectionColor2, colours.sectionColor3, pos2, mid2, pos3, i);
    }
    return colours.sectionColor3;
}

// For 10 on a range of -30 to 20 and 200 lines this gives 160, or 40 when reversed.
int MeterLitLines(double value, double levelMin, double levelMax, int length, bool reverseScale) {
    const double range = levelMax - levelMin;
    if (range <= 0) {
        return 0;
    }
    return reverseScale ? Nearest(length / range * (range - (value - levelMin)))
                        : Nearest((value - levelMin) * length / range);
}

int MeterLineCoordinate(TmeterOrientation orientation, bool reverseScale, int length, int i) {
    const bool fromStart = orientation == morDown || orientation == morRight;
    return fromStart != reverseScale ? i : length - i;
}

void MeterModel::SetLevel(double x) {
    if (x == m_level) {
        return;
    }
    m_level = std::clamp(x, m_levelMin, m_levelMax);
    // Compares the limited level, which SetPeakMarkerLevel is sure to accept. The peak moves
    // first, so LevelChanged already finds it in place.
    if (m_reverseScale ? m_level < m_peak : m_level > m_peak) {
        SetPeakMarkerLevel(m_level);
    }
    m_listener.LevelChanged();
}

void MeterModel::SetLevelMin(double x) {
    if (x == m_levelMin || x >= m_levelMax) {
        return;
    }
    m_levelMin = x;
    m_level = std::max(m_level, x);
    if (m_peak < x) {
        SetPeakMarkerLevel(x);
    }
    m_listener.LevelMinChanged(x);
}

void MeterModel::SetLevelMax(double x) {
    if (x == m_levelMax || x < m_levelMin) {
        return;
    }
    m_levelMax = x;
    m_level = std::min(m_level, x);
    if (m_peak > x) {
        SetPeakMarkerLevel(x);
    }
    m_listener.LevelMaxChanged(x);
}

void MeterModel::SetRange(double levelMin, double levelMax) {
    // Written as a negation so that NaN limits are refused too.
    if (!(levelMax > levelMin)) {
        return;
    }
    m_levelMin = levelMin;
    m_levelMax = levelMax;
    m_peak = levelMin;
    m_listener.RangeChanged(levelMin, levelMax);
}

void MeterModel::SetPeakMarkerLevel(double x) {
    if (x == m_peak || x < m_levelMin || x > m_levelMax) {
        return;
    }
    m_peak = x;
    m_listener.PeakChanged(x);
}

// With a delay of 2000 and the last fall at 5000, the next is due from 7000.
bool MeterModel::PeakFallDue(platform::sync::Tick now) const {
    return !m_peakHold && now - m_lastFall >= m_peakMarkerDelay;
}

void MeterModel::PeakFallCheck(platform::sync::Tick now) {
    if (PeakFallDue(now)) {
        SetPeakMarkerLevel(m_level);
        // Restarts the delay even when the peak already equals the level. Raising the peak does
        // not restart it, so a new peak may stand for less than the full delay.
        m_lastFall = now;
    }
}

void MeterModel::Reset() {
    SetLevel(m_reverseScale ? m_levelMax : m_levelMin);
    // Needed separately, since lowering the level leaves the peak where it was.
    SetPeakMarkerLevel(m_level);
}

bool MeterModel::PeakClipped() const {
    return m_reverseScale ? m_peak <= m_levelMin : m_peak >= m_levelMax;
}

}  // namespace controls
