/*
 * Draws a row of labelled stops with a handle and lets a click or an arrow key move it. The
 * rectangles are worked out afresh from the label count, the font and the widget's size on each
 * call, so painting and hit testing agree without a layout step. Clicks and keys both go through
 * SetPosition, which bounds the value, repaints and then notifies.
 */
#include "console/shell/controls/multi_position_switch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace controls {

TMultiPositionSwitch::TMultiPositionSwitch(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void TMultiPositionSwitch::SetLabels(const QStringList& labels) {
    m_labels = labels;
    // With no labels the upper bound is held at 0, as std::clamp needs a high bound not below the
    // low one. Position 4 with three new labels becomes 2, without a call to OnPositionChange.
    m_position = std::clamp(m_position, 0, std::max(0, static_cast<int>(labels.size()) - 1));
    update();
}

void TMultiPositionSwitch::SetPosition(int position) {
    position = std::clamp(position, 0, std::max(0, static_cast<int>(m_labels.size()) - 1));
    // Compared after clamping, so a step past either end neither repaints nor notifies.
    if (position == m_position) {
        return;
    }
    m_position = position;
    update();
    if (OnPositionChange) {
        OnPositionChange();
    }
}

QRect TMultiPositionSwitch::PositionRect(int i) const {
    const int count = std::max(1, static_cast<int>(m_labels.size()));
    // Multiplying before dividing makes each right edge the next left edge, so rounding leaves no
    // gaps: 100 pixels and three labels give widths 33, 33 and 34.
    const int left = width() * i / count;
    const int right = width() * (i + 1) / count;
    return {left, 0, right - left, height()};
}

int TMultiPositionSwitch::Track() const {
    // Across the middle, or lower where the labels above need the room.
    const int belowLabels = fontMetrics().height() + 1 + kThumbHalf + 1;
    // With height 40 and font height 14, belowLabels is 22 and wins over 20; the outer limit of 33
    // keeps the handle's lower half inside the widget.
    return std::min(std::max(height() / 2, belowLabels), height() - 1 - kThumbHalf);
}

QRect TMultiPositionSwitch::ThumbRect() const {
    return {PositionRect(m_position).center().x() - 4, Track() - kThumbHalf, 9, 2 * kThumbHalf + 1};
}

QRect TMultiPositionSwitch::LabelRect(int i) const {
    // Every label ends a pixel above the handle's top, so the handle never covers one.
    const QRect box = PositionRect(i);
    return {box.left(), 0, box.width(), std::max(0, ThumbRect().top() - 1)};
}

void TMultiPositionSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Window));
    const int track = Track();
    painter.setPen(colours.color(QPalette::Shadow));
    painter.drawLine(PositionRect(0).center().x(),
                     track,
                     PositionRect(static_cast<int>(m_labels.size()) - 1).center().x(),
                     track);
    for (int i = 0; i < m_labels.size(); ++i) {
        const QRect box = PositionRect(i);
        painter.setPen(colours.color(QPalette::WindowText));
        painter.drawText(LabelRect(i), Qt::AlignHCenter | Qt::AlignBottom, m_labels[i]);
        painter.drawLine(box.center().x(), track - 3, box.center().x(), track + 3);
    }
    // Painted after the ticks, so the handle covers the one at its position.
    const QRect thumb = ThumbRect();
    painter.fillRect(thumb, colours.color(QPalette::Button));
    painter.setPen(colours.color(QPalette::Shadow));
    painter.drawRect(thumb);
    if (hasFocus()) {
        painter.setPen(Qt::DotLine);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TMultiPositionSwitch::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    for (int i = 0; i < m_labels.size(); ++i) {
        if (PositionRect(i).contains(event->position().toPoint())) {
            SetPosition(i);
            return;
        }
    }
}

void TMultiPositionSwitch::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down:
            SetPosition(m_position - 1);
            return;
        case Qt::Key_Right:
        case Qt::Key_Up:
            SetPosition(m_position + 1);
            return;
        default:
            // The base class ignores the event, so that the parent can handle it.
            QWidget::keyPressEvent(event);
    }
}

}  // namespace controls
