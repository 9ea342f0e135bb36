#include "console/shell/controls/value_wheel.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QVariant>
#include <QWheelEvent>
#include <QWidget>

namespace controls {

namespace {

constexpr char kValueControlProperty[] = "takeWheelOnlyWithFocus";

// Whether the user gave `control` its window's focus: it or one of its parts (the edit of a spin
// box or of an editable combo box) holds it. The window's own record, so that a control keeps
// its wheel while its window is not the active one.
bool HoldsFocus(const QWidget& control) {
    const QWidget* focus = control.window()->focusWidget();
    return focus && (focus == &control || control.isAncestorOf(focus));
}

// Whether `control`, a value control, takes a wheel met at `globalPosition`.
bool TakesWheel(const QWidget& control, QPointF globalPosition) {
    if (!HoldsFocus(control)) {
        return false;
    }
    const auto* parts = dynamic_cast<const WheelParts*>(&control);
    return !parts || parts->OwnsWheelAt(control.mapFromGlobal(globalPosition));
}

}  // namespace

void TakeWheelOnlyWithFocus(QWidget& control) {
    control.setProperty(kValueControlProperty, true);
}

bool IsValueControl(const QWidget& widget) {
    if (dynamic_cast<const QAbstractSlider*>(&widget)) {
        return !dynamic_cast<const QScrollBar*>(&widget);
    }
    return dynamic_cast<const QComboBox*>(&widget) ||
           dynamic_cast<const QAbstractSpinBox*>(&widget) ||
           widget.property(kValueControlProperty).toBool();
}

QWidget* WheelPassesOver(QWidget& receiver, QPointF globalPosition) {
    if (QApplication::activePopupWidget()) {
        return nullptr;
    }
    for (QWidget* widget = &receiver; widget; widget = widget->parentWidget()) {
        if (IsValueControl(*widget)) {
            return TakesWheel(*widget, globalPosition) ? nullptr : widget;
        }
        if (widget->isWindow()) {
            break;
        }
    }
    return nullptr;
}

bool PassWheelOn(const QWidget& control, const QWheelEvent& wheel, const WheelDelivery& deliver) {
    if (control.isWindow() || control.testAttribute(Qt::WA_NoMousePropagation) ||
        !control.parentWidget()) {
        return false;
    }
    return OfferWheel(*control.parentWidget(), wheel, deliver);
}

bool OfferWheel(QWidget& first, const QWheelEvent& wheel, const WheelDelivery& deliver) {
    for (QWidget* holder = &first; holder; holder = holder->parentWidget()) {
        if (!IsValueControl(*holder) || TakesWheel(*holder, wheel.globalPosition())) {
            QWheelEvent passed(holder->mapFromGlobal(wheel.globalPosition()),
                               wheel.globalPosition(),
                               wheel.pixelDelta(),
                               wheel.angleDelta(),
                               wheel.buttons(),
                               wheel.modifiers(),
                               wheel.phase(),
                               wheel.inverted(),
                               wheel.source(),
                               wheel.pointingDevice());
            passed.setTimestamp(wheel.timestamp());
            if (deliver(*holder, passed) && passed.isAccepted()) {
                return true;
            }
        }
        if (holder->isWindow() || holder->testAttribute(Qt::WA_NoMousePropagation)) {
            break;
        }
    }
    return false;
}

bool WheelTurn::Deliver(QWidget& receiver, QWheelEvent& notch, const WheelDelivery& deliver) {
    const bool begins = !Continues(receiver, notch);
    if (begins) {
        QWidget* control = WheelPassesOver(receiver, notch.globalPosition());
        m_from = control ? control : &receiver;
        m_passedOver = control != nullptr;
        m_phased = notch.phase() != Qt::NoScrollPhase;
        m_at = notch.globalPosition();
    }
    m_last = notch.timestamp();
    QWidget& from = *m_from;
    const bool passedOver = m_passedOver;
    if (notch.phase() == Qt::ScrollEnd) {
        End();
    }
    // A touchpad's scrolling goes as copies, its beginning too: the application keeps the
    // widget that took a beginning for every later notch, of any wheel, until an end reaches it
    // as the platform's own, which a turn's copies are not.
    if (begins && !passedOver && !m_phased) {
        return deliver(receiver, notch);
    }
    notch.setAccepted(passedOver ? PassWheelOn(from, notch, deliver)
                                 : OfferWheel(from, notch, deliver));
    return true;
}

void WheelTurn::End() {
    m_from = nullptr;
}

bool WheelTurn::Continues(const QWidget& receiver, const QWheelEvent& notch) const {
    if (!m_from || !m_from->isVisible() || m_from->window() != receiver.window() ||
        (notch.globalPosition() - m_at).manhattanLength() > kStillPixels) {
        return false;
    }
    switch (notch.phase()) {
        case Qt::NoScrollPhase:
            return !m_phased && notch.timestamp() >= m_last && notch.timestamp() - m_last < kRestMs;
        case Qt::ScrollBegin:
            return false;
        default:
            return m_phased;
    }
}

}  // namespace controls
