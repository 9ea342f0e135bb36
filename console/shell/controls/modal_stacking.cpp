#include "console/shell/controls/modal_stacking.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace controls {

namespace {

// Marks a window whose stay-on-top the watch gave, so that only that is taken back.
constexpr char kRaisedProperty[] = "tessarynModalRaised";
constexpr char kWatchName[] = "controls::ModalStacking";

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

class ModalStacking final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        if (type == QEvent::Show) {
            Raise(*widget);
        } else if (widget->property(kRaisedProperty).toBool()) {
            // Hidden by now: the window system takes the change before the window shows again.
            widget->setProperty(kRaisedProperty, QVariant());
            SetStaysOnTop(*widget, false);
        }
        return false;
    }

  private:
    // Sent before the window is mapped, so the window system places it with the new flags.
    static void Raise(QWidget& widget) {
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
};

}  // namespace

void KeepModalWindowsAbove(QApplication& application) {
    const QString name = QString::fromLatin1(kWatchName);
    if (application.findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) {
        return;
    }
    auto* watch = new ModalStacking(&application);
    watch->setObjectName(name);
    application.installEventFilter(watch);
}

bool StaysOnTop(const QWidget& window) {
    const QWindow* native = window.windowHandle();
    return (native ? native->flags() : window.windowFlags()).testFlag(Qt::WindowStaysOnTopHint);
}

}  // namespace controls
