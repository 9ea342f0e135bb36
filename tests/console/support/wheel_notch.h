#pragma once

#include <QPointF>

class QWidget;

namespace test {

// One notch of the wheel over `target` at `at` (the target's coordinates), as the platform
// delivers it: spontaneous, through the application, so that the program's wheel rule sees it.
// `delta` is the angle; a negative one turns the wheel towards the user.
void TurnWheel(QWidget& target, QPointF at, int delta);

// One notch towards the user.
void TurnWheelDown(QWidget& target, QPointF at);

}  // namespace test
