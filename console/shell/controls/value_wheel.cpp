#include "console/shell/controls/value_wheel.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QVariant>
#include <QWheelEvent>
#include <QWidget>
#include <memory>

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

// Whether `control`, a value control, takes `wheel`.
bool TakesWheel(const QWidget& control, const QWheelEvent& wheel) {
    if (!HoldsFocus(control)) {
        return false;
    }
    const auto* parts = dynamic_cast<const WheelParts*>(&control);
    return !parts ||
           parts->OwnsWheel(control.mapFromGlobal(wheel.globalPosition()), wheel.modifiers());
}

// The value control that `widget` is or is a part of; null when none.
QWidget* ValueControlOf(QWidget& widget) {
    for (QWidget* control = &widget; control; control = control->parentWidget()) {
        if (IsValueControl(*control)) {
            return control;
        }
        if (control->isWindow()) {
            break;
        }
    }
    return nullptr;
}

// `wheel` as met at `global`, in the coordinates of `holder`.
std::unique_ptr<QWheelEvent> CopyFor(const QWidget& holder,
                                     const QWheelEvent& wheel,
                                     QPointF global) {
    auto copy = std::make_unique<QWheelEvent>(holder.mapFromGlobal(global),
                                              global,
                                              wheel.pixelDelta(),
                                              wheel.angleDelta(),
                                              wheel.buttons(),
                                              wheel.modifiers(),
                                              wheel.phase(),
                                              wheel.inverted(),
                                              wheel.source(),
                                              wheel.pointingDevice());
    copy->setTimestamp(wheel.timestamp());
    return copy;
}

bool Drifted(QPointF from, QPointF to) {
    return (to - from).manhattanLength() > WheelTurn::kDriftPixels;
}

}  // namespace

bool WheelParts::OwnsWheel(QPointF position, Qt::KeyboardModifiers modifiers) const {
    return !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) &&
           OwnsWheelAt(position);
}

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

QWidget* WheelPassesOver(QWidget& receiver, const QWheelEvent& wheel) {
    if (QApplication::activePopupWidget()) {
        return nullptr;
    }
    QWidget* control = ValueControlOf(receiver);
    return control && !TakesWheel(*control, wheel) ? control : nullptr;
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
        if (!IsValueControl(*holder) || TakesWheel(*holder, wheel)) {
            const auto passed = CopyFor(*holder, wheel, wheel.globalPosition());
            if (deliver(*holder, *passed) && passed->isAccepted()) {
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
        Begin(receiver, notch);
    }
    m_last = notch.timestamp();
    m_at = notch.globalPosition();
    if (!m_stepsControl) {
        m_scrolledWindow = receiver.window();
        m_scrolledAt = m_at;
    }
    QWidget& from = *m_from;
    const bool passedOver = m_passedOver;
    const bool stepsControl = m_stepsControl;
    const QPointF first = m_first;
    if (notch.phase() == Qt::ScrollEnd) {
        m_from = nullptr;
    }
    // A touchpad's scrolling goes as copies, its beginning too: the application keeps the
    // widget that took a beginning for every later notch, of any wheel, until an end reaches it
    // as the platform's own, which a turn's copies are not.
    if (begins && !passedOver && !m_phased) {
        return deliver(receiver, notch);
    }
    if (passedOver) {
        notch.setAccepted(PassWheelOn(from, notch, deliver));
    } else if (stepsControl) {
        // Where the turn began, so that a control of parts steps the part it began over.
        notch.setAccepted(OfferWheel(from, *CopyFor(from, notch, first), deliver));
    } else {
        notch.setAccepted(OfferWheel(from, notch, deliver));
    }
    return true;
}

void WheelTurn::PointerAt(QPointF globalPosition) {
    if (m_from && Drifted(m_at, globalPosition)) {
        m_from = nullptr;
    }
    if (m_scrolledWindow && Drifted(m_scrolledAt, globalPosition)) {
        m_scrolledWindow = nullptr;
    }
}

void WheelTurn::Typed() {
    m_from = nullptr;
}

void WheelTurn::Clicked() {
    m_from = nullptr;
    m_scrolledWindow = nullptr;
}

void WheelTurn::Begin(QWidget& receiver, const QWheelEvent& notch) {
    QWidget* const valueControl = ValueControlOf(receiver);
    QWidget* control = nullptr;
    if (AtScrolledPage(receiver, notch)) {
        control = QApplication::activePopupWidget() ? nullptr : valueControl;
    } else {
        m_scrolledWindow = nullptr;
        control = WheelPassesOver(receiver, notch);
    }
    m_from = control ? control : &receiver;
    m_passedOver = control != nullptr;
    m_stepsControl = !control && valueControl;
    m_phased = notch.phase() != Qt::NoScrollPhase;
    m_first = notch.globalPosition();
}

bool WheelTurn::AtScrolledPage(const QWidget& receiver, const QWheelEvent& notch) const {
    return m_scrolledWindow && m_scrolledWindow == receiver.window() &&
           !Drifted(m_scrolledAt, notch.globalPosition());
}

bool WheelTurn::Continues(const QWidget& receiver, const QWheelEvent& notch) const {
    if (!m_from || !m_from->isVisible() || m_from->window() != receiver.window() ||
        Drifted(m_at, notch.globalPosition())) {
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
