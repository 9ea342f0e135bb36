#include "console/shell/controls/modal_stacking.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "console/shell/controls/guarded_application.h"

namespace controls {

namespace {

// Marks a window whose stay-on-top the watch gave, so that only that is taken back.
constexpr char kRaisedProperty[] = "tessarynModalRaised";

bool IsModalWindow(const QWidget& widget) {
    const Qt::WindowType type = widget.windowType();
    return widget.isWindow() && widget.windowModality() != Qt::NonModal && type != Qt::Popup &&
           type != Qt::ToolTip && type != Qt::SplashScreen;
}

// The native window's flags change without the widget making its window again (which would
// hide it in the middle of showing); the widget's own flags follow, so that both tell the same.
void SetStaysOnTop(QWidget& widget, bool on) {
    QWindow* window = widget.windowHandle();
    if (!window) {
        return;
    }
    window->setFlag(Qt::WindowStaysOnTopHint, on);
    Qt::WindowFlags flags = widget.windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    widget.overrideWindowFlags(flags);
}

// Sent before the window is mapped, so the window system places it with the new flags.
void Raise(QWidget& widget) {
    if (!IsModalWindow(widget) || StaysOnTop(widget)) {
        return;
    }
    widget.setProperty(kRaisedProperty, true);
    SetStaysOnTop(widget, true);
    // Once shown, it takes the keyboard from the window that opened it.
    QMetaObject::invokeMethod(
        &widget,
        [target = QPointer<QWidget>(&widget)] {
            if (target && target->isVisible()) {
                target->raise();
                target->activateWindow();
            }
        },
        Qt::QueuedConnection);
}

void Watch(QObject& receiver, const QEvent& event) {
    const QEvent::Type type = event.type();
    if ((type != QEvent::Show && type != QEvent::Hide) || !receiver.isWidgetType()) {
        return;
    }
    auto& widget = static_cast<QWidget&>(receiver);
    if (type == QEvent::Show) {
        Raise(widget);
    } else if (widget.property(kRaisedProperty).toBool()) {
        // Hidden by now: the window system takes the change before the window shows again.
        widget.setProperty(kRaisedProperty, QVariant());
        SetStaysOnTop(widget, false);
    }
}

}  // namespace

void KeepModalWindowsAbove(GuardedApplication& application) {
    application.SetEventWatch(Watch);
}

bool StaysOnTop(const QWidget& window) {
    const QWindow* native = window.windowHandle();
    return (native ? native->flags() : window.windowFlags()).testFlag(Qt::WindowStaysOnTopHint);
}

}  // namespace controls
