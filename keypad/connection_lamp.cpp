/*
 * Paints a filled circle as a widget: SetColor stores the colour and schedules a repaint, and
 * paintEvent draws the circle centred in whatever size the widget has.
 */
#include "keypad/connection_lamp.h"

#include <QPainter>

namespace keypad {

namespace {

constexpr int kRim = 1;

}  // namespace

TConnectionLamp::TConnectionLamp(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TConnectionLamp::SetColor(const QColor& color) {
    if (color != m_color) {
        m_color = color;
        update();
    }
}

QSize TConnectionLamp::sizeHint() const {
    const int side = fontMetrics().height();
    return {side, side};
}

void TConnectionLamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The rim's room is taken off both sides: a widget of 20 by 16 pixels gets a circle of 14, at
    // (3, 1).
    const int side = std::min(width(), height()) - 2 * kRim;
    const QRectF lamp((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(QPen(palette().color(QPalette::Shadow), kRim));
    painter.setBrush(m_color);
    painter.drawEllipse(lamp);
}

}  // namespace keypad
