/*
 * Computes a compressor's input to output curve and paints it on a labelled grid. TransferCurve
 * gives the points in dB, SetCurve stores them and asks for a repaint, and Map turns dB into
 * pixels while painting. LayOut works out the axes and texts from the current font and size at
 * each call, and both painting and PaintedTexts use it, so what is reported is what is drawn.
 */
#include "console/processing/config/transfer_curve.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace processing {

namespace {

constexpr double kAxisMin = -40;
constexpr double kAxisMax = 20;
constexpr int kMajorTicks = 9;
// Between the widget's edge, a title, the numbers and the axes.
constexpr int kGap = 3;

// Nine ticks make eight gaps over 60 dB, 7.5 dB each: tick 0 is -40, tick 1 is -32.5 and tick 8 is
// 20. The labels need their one decimal for this.
double TickValue(int tick) {
    return kAxisMin + (kAxisMax - kAxisMin) * tick / (kMajorTicks - 1);
}

QString TickLabel(int tick) {
    return QString::number(TickValue(tick), 'f', 1);
}

// Pixel y grows downward, so the level is taken off the bottom edge. An input of -10 lies at (-10
// + 40) / 60 = 0.5 of the width. Values beyond the axes are not clamped and land outside the area.
QPointF Map(const QRectF& area, QPointF point) {
    const double span = kAxisMax - kAxisMin;
    return QPointF(area.left() + (point.x() - kAxisMin) / span * area.width(),
                   area.bottom() - (point.y() - kAxisMin) / span * area.height());
}

}  // namespace

std::vector<QPointF> TransferCurve(double gain, double threshold, double ratio) {
    std::vector<QPointF> points;
    for (int x = static_cast<int>(kAxisMin); x <= static_cast<int>(kAxisMax); ++x) {
        double y = x + gain;
        // The threshold is compared with the input before gain. With gain 5, threshold -20 and
        // ratio 4, input 0 gives 5 - 20 * 0.75 = -10. At the threshold itself the reduction is 0,
        // so the curve has no jump. A ratio of 0 or less means no compression and avoids the
        // division.
        if (x >= threshold && ratio > 0) {
            y -= (x - threshold) * (1 - 1 / ratio);
        }
        points.emplace_back(x, y);
    }
    return points;
}

TransferCurvePlot::TransferCurvePlot(QWidget* parent) : QWidget(parent) {}

void TransferCurvePlot::SetCurve(std::vector<QPointF> points) {
    m_points = std::move(points);
    // Counts every call, also one that brings the same points.
    ++m_draws;
    update();
}

TransferCurvePlot::Layout TransferCurvePlot::LayOut() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int tick = 0; tick < kMajorTicks; ++tick) {
        widest = std::max(widest, metrics.size(Qt::TextSingleLine, TickLabel(tick)).width());
    }
    const int line = metrics.height();
    // Left of the axes the upward title, then the numbers; below them the numbers, then the
    // title; the first and last numbers across and up stand half out past the axes' ends.
    const int left = kGap + line + kGap + widest + kGap;
    const int bottom = kGap + line + kGap + line + kGap;
    const int right = widest / 2 + kGap;
    const int top = line / 2 + kGap;
    Layout layout;
    // With a line height of 14 and a widest number of 30, the margins are 53 left, 37 below, 18
    // right and 10 above; a widget of 300 by 200 keeps an area of 229 by 153.
    layout.area = QRectF(left, top, width() - left - right, height() - top - bottom);
    const QRectF& area = layout.area;
    // Too small for any plot: the texts stay empty, and paintEvent makes the same test before it
    // draws.
    if (area.width() <= 0 || area.height() <= 0) {
        return layout;
    }
    const auto text = [&](const QString& shown, const QRect& room, Qt::Alignment alignment) {
        layout.texts.push_back({shown, room, font(), alignment, false});
    };
    const int numbersTop = static_cast<int>(area.bottom()) + kGap;
    for (int tick = 0; tick < kMajorTicks; ++tick) {
        // Only one coordinate of each mapped point is used; the 0 is a filler.
        const int across = static_cast<int>(std::lround(Map(area, {TickValue(tick), 0}).x()));
        const int up = static_cast<int>(std::lround(Map(area, {0, TickValue(tick)}).y()));
        text(TickLabel(tick),
             QRect(across - widest / 2 - 1, numbersTop, widest + 2, line),
             Qt::AlignCenter);
        text(TickLabel(tick),
             QRect(kGap + line + kGap, up - line / 2, widest, line),
             Qt::AlignRight | Qt::AlignVCenter);
    }
    text(QStringLiteral("Input level"),
         QRect(static_cast<int>(area.left()),
               numbersTop + line + kGap,
               static_cast<int>(area.width()),
               line),
         Qt::AlignCenter);
    // The upward title gets a room one line wide and as tall as the axes, and is the only text
    // whose last field is true.
    layout.texts.push_back(
        {QStringLiteral("Output level"),
         QRect(kGap, static_cast<int>(area.top()), line, static_cast<int>(area.height())),
         font(),
         Qt::AlignCenter,
         true});
    return layout;
}

std::vector<controls::PaintedText> TransferCurvePlot::PaintedTexts() const {
    return LayOut().texts;
}

void TransferCurvePlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const Layout layout = LayOut();
    const QRectF& area = layout.area;
    if (area.width() <= 0 || area.height() <= 0) {
        return;
    }
    // The grid goes first, so the black frame and the curve cover it.
    painter.setPen(Qt::lightGray);
    for (int tick = 0; tick < kMajorTicks; ++tick) {
        const QPointF across = Map(area, {TickValue(tick), kAxisMin});
        const QPointF up = Map(area, {kAxisMin, TickValue(tick)});
        painter.drawLine(QPointF(across.x(), area.top()), QPointF(across.x(), area.bottom()));
        painter.drawLine(QPointF(area.left(), up.y()), QPointF(area.right(), up.y()));
    }
    painter.setPen(Qt::black);
    painter.drawRect(area);
    for (const controls::PaintedText& text : layout.texts) {
        controls::PaintText(painter, text);
    }
    if (m_points.empty()) {
        return;
    }
    // Clipping starts only now, because the texts lie outside the area and would be cut off. The
    // curve needs it: gain 24 without compression puts input 20 at 44, above the axis.
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::blue, 2));
    QPainterPath path(Map(area, m_points.front()));
    for (const QPointF& point : m_points) {
        path.lineTo(Map(area, point));
    }
    painter.drawPath(path);
}

}  // namespace processing
