/*
 * Draws the two controls that stand beside a meter: a tick scale with value labels, and a number
 * placed at the height of the meter's peak. Range, size and position arrive through the overrides
 * of the attachment base class, while the setters store a value and ask for a repaint. What is
 * drawn is worked out from those fields at paint time. Both controls keep a border margin at
 * either end of the scale, and the fit methods add the same margin outside the meter, which is
 * what lines the two up. The scale takes whatever limits it is given; the number accepts only a
 * non-empty range.
 */
#include "console/shell/controls/meter_attachments.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "console/shell/controls/scale.h"

namespace controls {

namespace {

// Starting sizes only. Fitting to a meter replaces the dimension along the scale and keeps the
// other, so the owner has to widen an upright scale beyond these 10 pixels before labels can show
// past ticks of the default length.
constexpr int kTickWidth = 10;
constexpr int kTickHeight = 100;
constexpr int kLabelWidth = 20;
constexpr int kLabelHeight = 100;
constexpr int kUnitsGap = 2;

QString LabelText(double value, int precision) {
    return QString::number(value, 'f', precision);
}

}  // namespace

TvnTickMarks::TvnTickMarks(QWidget* parent) : TvnBaseMeterAttachment(parent) {
    resize(kTickWidth, kTickHeight);
}

bool TvnTickMarks::IsVertical() const {
    return m_orientation == toVerticalLeft || m_orientation == toVerticalRight;
}

void TvnTickMarks::SetLevelMin(double levelMin) {
    m_levelMin = levelMin;
    update();
}

void TvnTickMarks::SetLevelMax(double levelMax) {
    m_levelMax = levelMax;
    update();
}

void TvnTickMarks::SetOrientation(TtickOrientation orientation) {
    m_orientation = orientation;
    update();
}

void TvnTickMarks::SetReverseScale(bool reverseScale) {
    m_reverseScale = reverseScale;
    update();
}

void TvnTickMarks::SetBorderMargin(int margin) {
    m_borderMargin = margin;
    update();
}

// At least one major tick remains, which keeps the paint loop and the spacing in MajorTickValue
// meaningful.
void TvnTickMarks::SetMajorTickCount(int count) {
    m_majorTickCount = std::max(1, count);
    update();
}

// Zero is a valid count and turns the minor ticks off.
void TvnTickMarks::SetMinorTickCount(int count) {
    m_minorTickCount = std::max(0, count);
    update();
}

void TvnTickMarks::SetMajorTickLength(int length) {
    m_majorTickLength = length;
    update();
}

void TvnTickMarks::SetMinorTickLength(int length) {
    m_minorTickLength = length;
    update();
}

void TvnTickMarks::SetMinorTickAlignment(TtickMinorTickAlignment alignment) {
    m_minorTickAlignment = alignment;
    update();
}

void TvnTickMarks::SetLabelPrecision(int precision) {
    m_labelPrecision = precision;
    update();
}

void TvnTickMarks::SetLabelMargin(int margin) {
    m_labelMargin = margin;
    update();
}

void TvnTickMarks::SetUnitsText(const QString& text) {
    m_unitsText = text;
    update();
}

// Spreads the ticks evenly with one on each limit: three ticks over -30 to 20 give -30, -5 and 20.
double TvnTickMarks::MajorTickValue(int i) const {
    // A single tick stands at the minimum; going on would divide by zero.
    if (m_majorTickCount <= 1) {
        return m_levelMin;
    }
    const double value = m_levelMin + i * (m_levelMax - m_levelMin) / (m_majorTickCount - 1);
    // Rounding can carry the last tick slightly past the maximum, so it is held there.
    return i == m_majorTickCount - 1 ? std::min(value, m_levelMax) : value;
}

QString TvnTickMarks::MajorTickLabel(int i) const {
    return LabelText(MajorTickValue(i), m_labelPrecision);
}

QRect TvnTickMarks::MajorTickLabelRect(int i) const {
    return LabelRect(Pixel(MajorTickValue(i)), MajorTickLabel(i));
}

int TvnTickMarks::Pixel(double value) const {
    // Widget y grows downwards, so an upright scale starts at the bottom, one margin in from the
    // edge.
    int start = IsVertical() ? height() - m_borderMargin : m_borderMargin;
    int end = IsVertical() ? m_borderMargin : width() - m_borderMargin;
    if (m_reverseScale) {
        std::swap(start, end);
    }
    return ScalePixel(start, end, value, m_levelMin, m_levelMax);
}

// Adds a margin at both ends: a meter 200 high with a margin of 2 gives a control 204 high.
// FitToMeterPosition then moves it up by 2, so y 2 in the control is level with the meter's top.
void TvnTickMarks::FitToMeterSize(const QRect& meter) {
    if (IsVertical()) {
        resize(width(), meter.height() + 2 * m_borderMargin);
    } else {
        resize(meter.width() + 2 * m_borderMargin, height());
    }
}

void TvnTickMarks::FitToMeterPosition(const QRect& meter) {
    if (IsVertical()) {
        move(x(), meter.top() - m_borderMargin);
    } else {
        move(meter.left() - m_borderMargin, y());
    }
}

// Each setter asks for a repaint; Qt merges the requests into one paint event.
void TvnTickMarks::RangeChanged(double levelMin, double levelMax) {
    SetLevelMin(levelMin);
    SetLevelMax(levelMax);
}

void TvnTickMarks::LevelMaxChanged(double levelMax) {
    SetLevelMax(levelMax);
}

void TvnTickMarks::LevelMinChanged(double levelMin) {
    SetLevelMin(levelMin);
}

// Counts `from` and `to` outwards from the edge that touches the meter, with `to` exclusive. For 0
// to 10 in a control 10 wide, a right-hand scale draws x 0 to 9 and a left-hand one x 9 to 0, so a
// tick has the same length on either side.
void TvnTickMarks::DrawTick(QPainter& painter, int pixel, int from, int to) const {
    switch (m_orientation) {
        case toVerticalRight:
            painter.drawLine(from, pixel, to - 1, pixel);
            break;
        case toVerticalLeft:
            painter.drawLine(width() - 1 - from, pixel, width() - to, pixel);
            break;
        case toHorizontalTop:
            painter.drawLine(pixel, height() - 1 - from, pixel, height() - to);
            break;
        case toHorizontalBottom:
            painter.drawLine(pixel, from, pixel, to - 1);
            break;
    }
}

QRect TvnTickMarks::LabelRect(int pixel, const QString& text) const {
    const QFontMetrics metrics(font());
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    // Labels clear the major tick length, whatever the minor ticks measure.
    const int beyond = m_majorTickLength + m_labelMargin;
    QRect box;
    switch (m_orientation) {
        case toVerticalRight:
            box = QRect(beyond, pixel - h / 2, w, h);
            break;
        case toVerticalLeft:
            box = QRect(width() - beyond - w, pixel - h / 2, w, h);
            break;
        case toHorizontalTop:
            box = QRect(pixel - w / 2, height() - beyond - h, w, h);
            break;
        case toHorizontalBottom:
            box = QRect(pixel - w / 2, beyond, w, h);
            break;
    }
    return box;
}

// For each major tick, draws the tick, the minor ticks up to the next one, then the label. The
// last major tick has no minor ticks after it.
void TvnTickMarks::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::black);
    const int count = std::max(1, m_majorTickCount);
    for (int i = 0; i < count; ++i) {
        const double value = MajorTickValue(i);
        DrawTick(painter, Pixel(value), 0, m_majorTickLength);
        if (i + 1 < count) {
            const double next = MajorTickValue(i + 1);
            // Distance of the minor ticks from the meter-side edge. With lengths 10 and 3 they
            // cover pixels 0 to 2 inside, 3 to 5 centred and 7 to 9 outside.
            const int offset = m_minorTickAlignment == tmtaInside ? 0
                               : m_minorTickAlignment == tmtaCenter
                                   ? (m_majorTickLength - m_minorTickLength) / 2
                                   : m_majorTickLength - m_minorTickLength;
            for (int k = 1; k <= m_minorTickCount; ++k) {
                // Interpolates values, not pixels, so Pixel applies a reversed scale here too.
                // Between -30 and -5, three minor ticks fall on -23.75, -17.5 and -11.25.
                const double minor = value + (next - value) * k / (m_minorTickCount + 1);
                DrawTick(painter, Pixel(minor), offset, offset + m_minorTickLength);
            }
        }
        painter.drawText(MajorTickLabelRect(i), Qt::AlignCenter, MajorTickLabel(i));
    }
    // Where the scale leaves no room beside its maximum, the unit text is left out, never cut.
    if (!m_unitsText.isEmpty() && rect().contains(UnitsTextRect())) {
        painter.drawText(UnitsTextRect(), Qt::AlignCenter, m_unitsText);
    }
}

QRect TvnTickMarks::UnitsTextRect() const {
    // Beside the maximum's label, on the side away from the meter (vertical scales) or further
    // along the scale (horizontal ones).
    const QRect label = LabelRect(Pixel(m_levelMax), LabelText(m_levelMax, m_labelPrecision));
    const int w = QFontMetrics(font()).horizontalAdvance(m_unitsText);
    // On a horizontal scale the text goes left of the label when the maximum lies at the left end,
    // as it does when the scale is reversed.
    const bool before =
        m_orientation == toVerticalLeft || (!IsVertical() && Pixel(m_levelMax) < Pixel(m_levelMin));
    // QRect::right() is the last pixel inside the box, hence the extra 1: a label covering x 10 to
    // 23 puts the text at 26.
    const int left = before ? label.left() - kUnitsGap - w : label.right() + 1 + kUnitsGap;
    return {left, label.top(), w, label.height()};
}

TvnPositionLabel::TvnPositionLabel(QWidget* parent) : TvnBaseMeterAttachment(parent) {
    resize(kLabelWidth, kLabelHeight);
}

// Receives the meter's peak through PeakLevelChanged. A value outside the range is dropped, not
// limited, and the number stays as it was.
void TvnPositionLabel::SetLevel(double level) {
    if (level == m_level || level < m_levelMin || level > m_levelMax) {
        return;
    }
    m_level = level;
    update();
}

// The range must keep some extent, so a minimum at or above the maximum is ignored. A level left
// below the new minimum is raised to it.
void TvnPositionLabel::SetLevelMin(double levelMin) {
    if (levelMin >= m_levelMax) {
        return;
    }
    m_levelMin = levelMin;
    m_level = std::max(m_level, levelMin);
    update();
}

// Mirrors SetLevelMin: the level is lowered when the new maximum falls beneath it.
void TvnPositionLabel::SetLevelMax(double levelMax) {
    if (levelMax <= m_levelMin) {
        return;
    }
    m_levelMax = levelMax;
    m_level = std::min(m_level, levelMax);
    update();
}

void TvnPositionLabel::SetOrientation(TPositionLabelOrientation orientation) {
    m_orientation = orientation;
    update();
}

void TvnPositionLabel::SetReverseScale(bool reverseScale) {
    m_reverseScale = reverseScale;
    update();
}

void TvnPositionLabel::SetBorderMargin(int margin) {
    m_borderMargin = margin;
    update();
}

void TvnPositionLabel::SetLabelPrecision(int precision) {
    m_labelPrecision = precision;
    update();
}

void TvnPositionLabel::SetAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void TvnPositionLabel::FitToMeterSize(const QRect& meter) {
    if (m_orientation == ploVertical) {
        resize(width(), meter.height() + 2 * m_borderMargin);
    } else {
        resize(meter.width() + 2 * m_borderMargin, height());
    }
}

void TvnPositionLabel::FitToMeterPosition(const QRect& meter) {
    if (m_orientation == ploVertical) {
        move(x(), meter.top() - m_borderMargin);
    } else {
        move(meter.left() - m_borderMargin, y());
    }
}

void TvnPositionLabel::RangeChanged(double levelMin, double levelMax) {
    if (levelMin < levelMax) {
        m_levelMin = levelMin;
        m_levelMax = levelMax;
        // The meter model moves its peak to the minimum on a range change without a separate peak
        // event, so the number has to follow from here.
        m_level = levelMin;
        update();
    }
}

int TvnPositionLabel::Pixel(double value) const {
    const bool vertical = m_orientation == ploVertical;
    int start = vertical ? height() - m_borderMargin : m_borderMargin;
    int end = vertical ? m_borderMargin : width() - m_borderMargin;
    // Only this control's own reverse flag flips the pixels. The meter's flag, kept in
    // m_meterReverse, decides in ShownText which limit counts as the bottom.
    if (m_reverseScale) {
        std::swap(start, end);
    }
    return ScalePixel(start, end, value, m_levelMin, m_levelMax);
}

QString TvnPositionLabel::ShownText() const {
    // The bottom of the scale is the maximum when the meter is reversed, otherwise the minimum; a
    // peak resting there yields an empty text, which TextRect and paintEvent take as nothing to
    // draw.
    const bool shown = m_meterReverse ? m_level < m_levelMax : m_level > m_levelMin;
    return shown ? LabelText(m_level, m_labelPrecision) : QString();
}

QRect TvnPositionLabel::TextRect() const {
    const QString text = ShownText();
    if (text.isEmpty()) {
        return {};
    }
    const QFontMetrics metrics(font());
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    const int pixel = Pixel(m_level);
    if (m_orientation == ploHorizontal) {
        return {pixel - w / 2, (height() - h) / 2, w, h};
    }
    // Spans the full width so that the alignment set by the owner has room to act; the horizontal
    // form is only as wide as its text and centred on the pixel.
    return {0, pixel - h / 2, width(), h};
}

void TvnPositionLabel::paintEvent(QPaintEvent*) {
    const QString text = ShownText();
    if (text.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const Qt::Alignment placement =
        m_orientation == ploHorizontal ? Qt::AlignCenter : (m_alignment | Qt::AlignVCenter);
    painter.drawText(TextRect(), placement, text);
}

}  // namespace controls
