#include "console/shell/controls/modal_stacking.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "console/shell/controls/guarded_application.h"

namespace controls {

namespace {

// On a window whose stay-on-top the watch gave: the flags of the widget and of its native window
// before, put back as they were when it hides.
constexpr char kEarlierFlagsProperty[] = "tessarynModalEarlierFlags";

bool IsModalWindow(const QWidget& widget) {
    const Qt::WindowType type = widget.windowType();
    return widget.isWindow() && widget.windowModality() != Qt::NonModal && type != Qt::Popup &&
           type != Qt::ToolTip && type != Qt::SplashScreen;
}

// The native window's flags change without the widget making its window again (which would
// hide it in the middle of showing); the widget's own flags follow, so that both tell the same.
void SetFlags(QWidget& widget,
              QWindow& window,
              Qt::WindowFlags widgetFlags,
              Qt::WindowFlags flags) {
    window.setFlags(flags);
    widget.overrideWindowFlags(widgetFlags);
}

// A window of the program that shows and stays above the others, other than `modal`.
bool AnotherShowsOnTop(const QWidget& modal) {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [&modal](const QWidget* window) {
        const Qt::WindowType type = window->windowType();
        return window != &modal && type != Qt::Popup && type != Qt::ToolTip &&
               window->isVisible() && !window->isMinimized() && StaysOnTop(*window);
    });
}

// Sent before the window is mapped, so the window system places it with the new flags. Without
// a window of the program on top the modal window stacks as any other: above its own parent,
// never above another program the user has gone to.
void Raise(QWidget& widget) {
    QWindow* window = widget.windowHandle();
    if (!window || !IsModalWindow(widget) || StaysOnTop(widget) || !AnotherShowsOnTop(widget)) {
        return;
    }
    const Qt::WindowFlags widgetFlags = widget.windowFlags();
    const Qt::WindowFlags flags = window->flags();
    widget.setProperty(kEarlierFlagsProperty, QVariantList{widgetFlags.toInt(), flags.toInt()});
    SetFlags(
        widget, *window, widgetFlags | Qt::WindowStaysOnTopHint, flags | Qt::WindowStaysOnTopHint);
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

// Hidden by now: the window system takes the change before the window shows again.
void PutBack(QWidget& widget) {
    const QVariantList earlier = widget.property(kEarlierFlagsProperty).toList();
    QWindow* window = widget.windowHandle();
    if (earlier.size() != 2 || !window) {
        return;
    }
    widget.setProperty(kEarlierFlagsProperty, QVariant());
    SetFlags(widget,
             *window,
             Qt::WindowFlags::fromInt(earlier[0].toInt()),
             Qt::WindowFlags::fromInt(earlier[1].toInt()));
}

void Watch(QObject& receiver, const QEvent& event) {
    const QEvent::Type type = event.type();
    if ((type != QEvent::Show && type != QEvent::Hide) || !receiver.isWidgetType()) {
        return;
    }
    auto& widget = static_cast<QWidget&>(receiver);
    if (type == QEvent::Show) {
        Raise(widget);
    } else {
        PutBack(widget);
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
