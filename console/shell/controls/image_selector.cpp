/*
 * Shows one of four stored pictures on a label, picked from the toggle state m_down and from the
 * pointer entering or leaving. SetDown, the pointer events and a left press all go through Show,
 * which records the choice in m_shown.
 */
#include "console/shell/controls/image_selector.h"

#include <QMouseEvent>

namespace controls {

TkwImageSelector::TkwImageSelector(QWidget* parent) : QLabel(parent) {
    resize(105, 105);
}

void TkwImageSelector::SetDown(bool down) {
    // An unchanged state returns early, which leaves a mouse-over picture in place; a real change
    // shows the plain picture even under the pointer.
    if (down == m_down) {
        return;
    }
    m_down = down;
    Show(m_down ? Picture::Down : Picture::Up);
}

void TkwImageSelector::SetPicture(Picture which, const QPixmap& picture) {
    m_pictures[static_cast<int>(which)] = picture;
    if (which == m_shown) {
        setPixmap(picture);
    }
}

void TkwImageSelector::Show(Picture which) {
    m_shown = which;
    setPixmap(m_pictures[static_cast<int>(which)]);
}

void TkwImageSelector::enterEvent(QEnterEvent* event) {
    Show(m_down ? Picture::DownMouseOver : Picture::UpMouseOver);
    if (OnMouseEnter) {
        OnMouseEnter();
    }
    QLabel::enterEvent(event);
}

void TkwImageSelector::leaveEvent(QEvent* event) {
    Show(m_down ? Picture::Down : Picture::Up);
    if (OnMouseLeave) {
        OnMouseLeave();
    }
    QLabel::leaveEvent(event);
}

void TkwImageSelector::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled()) {
        m_down = !m_down;
        Show(m_down ? Picture::DownMouseOver : Picture::UpMouseOver);
        if (OnMouseDown) {
            OnMouseDown();
        }
    }
    QLabel::mousePressEvent(event);
}

}  // namespace controls
