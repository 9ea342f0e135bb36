/*
 * Holds small helpers for groups of controls, drag pictures, list redraw and a delayed call. The
 * two drag picture functions meet in a dynamic property on the widgets, so a child added after the
 * marking is not marked.
 */
#include "console/shell/widget_utilities.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QWidget>
#include <cmath>

namespace shell {

namespace {

constexpr char kDragImagesProperty[] = "dovranceDragImages";

}  // namespace

void SetControlsVisible(std::initializer_list<QWidget*> controls, bool visible) {
    for (QWidget* control : controls) {
        if (control) {
            control->setVisible(visible);
        }
    }
}

void SetEditsReadOnly(std::initializer_list<QLineEdit*> edits, bool readOnly) {
    for (QLineEdit* edit : edits) {
        if (edit) {
            edit->setReadOnly(readOnly);
        }
    }
}

void EnableDragImages(QWidget& control) {
    control.setProperty(kDragImagesProperty, true);
    for (QWidget* child : control.findChildren<QWidget*>()) {
        child->setProperty(kDragImagesProperty, true);
    }
}

bool ShowsDragImages(const QWidget& control) {
    return control.property(kDragImagesProperty).toBool();
}

void LockListRedraw(QAbstractItemView& list, bool lock) {
    if (lock) {
        // Locking skips a hidden list, while unlocking is unconditional, so a single unlock ends
        // any number of locks.
        if (list.isVisible()) {
            list.setUpdatesEnabled(false);
        }
        return;
    }
    list.setUpdatesEnabled(true);
    list.update();
    // The rows are painted on the viewport, a child widget, so the children need an update of
    // their own.
    for (QWidget* child : list.findChildren<QWidget*>()) {
        child->update();
    }
}

std::unique_ptr<ConsoleTimer> WaitSeconds(TimerSource& timers,
                                          double seconds,
                                          std::function<void()> next) {
    std::unique_ptr<ConsoleTimer> timer = timers.CreateTimer(std::move(next), true);
    // 1.5 seconds start the timer with 1500, and 0.0004 round down to 0.
    timer->Start(static_cast<platform::sync::Tick>(std::llround(seconds * 1000)));
    return timer;
}

}  // namespace shell
