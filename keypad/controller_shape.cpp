/*
 * Draws one key outline with its caption and turns a left-button release inside it into a clicked
 * signal carrying the tag. Setters and font changes only schedule a repaint through update();
 * paintEvent then draws from the stored pen colour, caption and font.
 */
#include "keypad/controller_shape.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace keypad {

namespace {

constexpr int kCornerRadius = 8;

}  // namespace

TQvxControllerShape::TQvxControllerShape(QString caption, QWidget* parent)
    : QWidget(parent), m_caption(std::move(caption)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
}

void TQvxControllerShape::SetCaption(const QString& caption) {
    m_caption = caption;
    update();
}

void TQvxControllerShape::SetPenColor(const QColor& color) {
    if (color != m_pen) {
        m_pen = color;
        update();
    }
}

QRect TQvxControllerShape::CaptionRect() const {
    // Inside the outline's pen, which is drawn `Inset()` in from the edge.
    const int edge = Inset() + kPenWidth;
    // With a 3-pixel pen Inset() is 3 / 2 + 1 = 2, so edge is 5 and the bottom margin 6.
    return rect().adjusted(edge, edge, -edge, -(edge + 1));
}

int TQvxControllerShape::Inset() {
    return kPenWidth / 2 + 1;
}

void TQvxControllerShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_pen);
    pen.setWidth(kPenWidth);
    painter.setPen(pen);
    // Without a brush the inside stays unpainted and the picture beneath shows through.
    painter.setBrush(Qt::NoBrush);
    const int inset = Inset();
    painter.drawRoundedRect(
        rect().adjusted(inset, inset, -inset, -inset), kCornerRadius, kCornerRadius);
    if (!m_caption.isEmpty()) {
        painter.setFont(font());
        painter.drawText(
            CaptionRect(), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, m_caption);
    }
}

void TQvxControllerShape::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the widget emits nothing, so a press can be abandoned by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked(m_tag);
    }
}

void TQvxControllerShape::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        update();
    }
    QWidget::changeEvent(event);
}

}  // namespace keypad
