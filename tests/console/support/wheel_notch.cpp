#include "tests/console/support/wheel_notch.h"

#include <QCoreApplication>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace test {

void TurnWheel(QWidget& target, QPointF at, int delta) {
    QWheelEvent wheel(at,
                      target.mapToGlobal(at),
                      QPoint(),
                      QPoint(0, delta),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QCoreApplication::instance()->notify(&target, &wheel);
}

void TurnWheelDown(QWidget& target, QPointF at) {
    TurnWheel(target, at, -QWheelEvent::DefaultDeltasPerStep);
}

}  // namespace test
