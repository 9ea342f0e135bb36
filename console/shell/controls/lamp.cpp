/*
 * Paints a small fixed-size lamp from a lit flag and a lit colour; the setters ask for a repaint
 * only when the value really changes.
 */
#include "console/shell/controls/lamp.h"

#include <QPainter>

namespace controls {

Lamp::Lamp(QWidget* parent) : QWidget(parent) {
    setFixedSize(10, 12);
}

void Lamp::SetActive(bool active) {
    if (active != m_active) {
        m_active = active;
        update();
    }
}

void Lamp::SetActiveColor(const QColor& color) {
    if (color != m_activeColor) {
        m_activeColor = color;
        update();
    }
}

QColor Lamp::ShownColor() const {
    return m_active ? m_activeColor : m_activeColor.darker(400);
}

void Lamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // drawRect with a one-pixel pen reaches one pixel past the width and height, so the rectangle
    // is shrunk to keep the frame inside the widget.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(ShownColor());
    painter.drawRect(frame);
}

}  // namespace controls
