/*
 * Paints a number and its unit right-aligned in green on black; each setter stores its value and
 * schedules a repaint.
 */
#include "console/shell/controls/numeric_display.h"

#include <QPainter>

namespace controls {

TNumericDisplay::TNumericDisplay(QWidget* parent) : QWidget(parent) {}

void TNumericDisplay::SetValue(double value) {
    m_value = value;
    update();
    // Called once the value is stored, so a handler reading Value gets the new one.
    if (OnChange) {
        OnChange();
    }
}

void TNumericDisplay::SetPrecision(int precision) {
    m_precision = precision;
    update();
}

void TNumericDisplay::SetUnitText(const QString& unitText) {
    m_unitText = unitText;
    update();
}

QString TNumericDisplay::Text() const {
    // -3.14 at precision 1 with the unit " dB" reads "-3.1 dB"; a space between them has to be
    // part of the unit text.
    return QString::number(m_value, 'f', m_precision) + m_unitText;
}

void TNumericDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setPen(QColor(0, 255, 0));
    painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, Text());
}

}  // namespace controls
