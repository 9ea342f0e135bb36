#include "tests/console/support/wheel_notch.h"

#include <QCoreApplication>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

#include "console/shell/controls/value_wheel.h"

namespace test {

namespace {

// The platform's time of the last notch, in milliseconds.
quint64 g_lastNotch = 0;

}  // namespace

void TurnWheel(QWidget& target, QPointF at, int delta, Notch when, Qt::ScrollPhase phase) {
    g_lastNotch += when == Notch::AfterARest ? controls::WheelTurn::kRestMs
                                             : controls::WheelTurn::kRestMs / 10;
    QWheelEvent wheel(at,
                      target.mapToGlobal(at),
                      QPoint(),
                      QPoint(0, delta),
                      Qt::NoButton,
                      Qt::NoModifier,
                      phase,
                      false);
    wheel.setTimestamp(g_lastNotch);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QCoreApplication::instance()->notify(&target, &wheel);
}

void TurnWheelDown(QWidget& target, QPointF at, Notch when) {
    TurnWheel(target, at, -QWheelEvent::DefaultDeltasPerStep, when);
}

void TurnWheelAt(QWidget& window, QPointF global, int delta, Notch when, Qt::ScrollPhase phase) {
    QWidget* under = window.childAt(window.mapFromGlobal(global).toPoint());
    QWidget& target = under ? *under : window;
    TurnWheel(target, target.mapFromGlobal(global), delta, when, phase);
}

}  // namespace test
