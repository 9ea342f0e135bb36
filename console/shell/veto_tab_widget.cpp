/*
 * Puts a question to the owner in front of the user's ways of changing a tab. The mouse, key and
 * wheel handlers ask Allowed and either swallow the event or hand it to QTabBar, which makes the
 * change itself.
 */
#include "console/shell/veto_tab_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace shell {

VetoTabBar::VetoTabBar(QWidget* parent) : QTabBar(parent) {}

void VetoTabBar::SetTabColor(const QColor& color) {
    m_color = color;
    update();
}

bool VetoTabBar::Allowed(int index) const {
    return index == currentIndex() || !CanChange || CanChange(index);
}

void VetoTabBar::mousePressEvent(QMouseEvent* event) {
    const int index = tabAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0 && !Allowed(index)) {
        event->accept();
        return;
    }
    QTabBar::mousePressEvent(event);
}

// The target is unknown here, so -1 stands for it. While a tab is current -1 differs from its
// index, so CanChange is asked and has to cope with -1.
void VetoTabBar::keyPressEvent(QKeyEvent* event) {
    // Any key the bar would act on may move to another tab; which one is the bar's business.
    if (count() > 1 && !Allowed(-1)) {
        event->accept();
        return;
    }
    QTabBar::keyPressEvent(event);
}

void VetoTabBar::wheelEvent(QWheelEvent* event) {
    if (count() > 1 && !Allowed(-1)) {
        event->accept();
        return;
    }
    QTabBar::wheelEvent(event);
}

void VetoTabBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i)) {
            continue;
        }
        const QRect rect = tabRect(i);
        painter.fillRect(rect, m_color);
        painter.setPen(i == currentIndex() ? palette().color(QPalette::WindowText)
                                           : palette().color(QPalette::Dark));
        // A one pixel outline reaches one pixel past the rectangle's size, so an 80 by 24 tab is
        // drawn as 79 by 23.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect, Qt::AlignCenter, tabText(i));
    }
}

VetoTabWidget::VetoTabWidget(QWidget* parent) : QTabWidget(parent), m_bar(new VetoTabBar(this)) {
    // Qt wants the bar replaced before the first page is added.
    setTabBar(m_bar);
}

}  // namespace shell
