#include "console/processing/config/transfer_curve.h"

#include <QPainter>
#include <QPainterPath>

namespace processing {

namespace {

constexpr double kAxisMin = -40;
constexpr double kAxisMax = 20;
constexpr int kMajorTicks = 9;
constexpr int kMargin = 40;

}  // namespace

std::vector<QPointF> TransferCurve(double gain, double threshold, double ratio) {
    std::vector<QPointF> points;
    for (int x = static_cast<int>(kAxisMin); x <= static_cast<int>(kAxisMax); ++x) {
        double y = x + gain;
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
    ++m_draws;
    update();
}

void TransferCurvePlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRectF area(kMargin, 10, width() - kMargin - 10, height() - kMargin - 10);
    if (area.width() <= 0 || area.height() <= 0) {
        return;
    }
    const auto map = [&area](QPointF point) {
        const double span = kAxisMax - kAxisMin;
        return QPointF(area.left() + (point.x() - kAxisMin) / span * area.width(),
                       area.bottom() - (point.y() - kAxisMin) / span * area.height());
    };
    painter.setPen(Qt::lightGray);
    for (int i = 0; i < kMajorTicks; ++i) {
        const double value = kAxisMin + (kAxisMax - kAxisMin) * i / (kMajorTicks - 1);
        const QPointF across = map({value, kAxisMin});
        const QPointF up = map({kAxisMin, value});
        painter.drawLine(QPointF(across.x(), area.top()), QPointF(across.x(), area.bottom()));
        painter.drawLine(QPointF(area.left(), up.y()), QPointF(area.right(), up.y()));
        painter.setPen(Qt::black);
        const QString label = QString::number(value, 'f', 1);
        painter.drawText(
            QRectF(across.x() - 20, area.bottom() + 2, 40, 12), Qt::AlignCenter, label);
        painter.drawText(QRectF(0, up.y() - 6, kMargin - 4, 12), Qt::AlignRight, label);
        painter.setPen(Qt::lightGray);
    }
    painter.setPen(Qt::black);
    painter.drawRect(area);
    painter.drawText(QRectF(area.left(), height() - 14, area.width(), 14),
                     Qt::AlignCenter,
                     QStringLiteral("Input level"));
    painter.save();
    painter.translate(8, area.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-60, -6, 120, 12), Qt::AlignCenter, QStringLiteral("Output level"));
    painter.restore();
    if (m_points.empty()) {
        return;
    }
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::blue, 2));
    QPainterPath path(map(m_points.front()));
    for (const QPointF& point : m_points) {
        path.lineTo(map(point));
    }
    painter.drawPath(path);
}

}  // namespace processing
