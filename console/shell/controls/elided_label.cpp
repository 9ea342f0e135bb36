#include "console/shell/controls/elided_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <cmath>

namespace controls {

void ElidedLabel::SetFullText(const QString& text) {
    m_full = text;
    Elide();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const {
    // The room Elide measures the whole text against, and the frame and margins around it.
    const auto text = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_full)));
    return {text + width() - contentsRect().width(), QLabel::sizeHint().height()};
}

// The layout may give it any width: the text is shortened to the room it gets.
QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        Elide();
    }
}

void ElidedLabel::Elide() {
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, contentsRect().width());
    setText(shown);
    setToolTip(shown == m_full ? QString() : m_full);
}

}  // namespace controls
