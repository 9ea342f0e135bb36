#pragma once

#include <QPointF>
#include <Qt>

class QWidget;

namespace test {

// When a notch comes: after a rest of the wheel, so that it begins a turn of its own, or
// closely after the one before, as the notches of one turn do.
enum class Notch { AfterARest, Quickly };

// One notch of the wheel over `target` at `at` (the target's coordinates), as the platform
// delivers it: spontaneous, through the application, so that the program's wheel rule sees it,
// and stamped with the time it came at. `delta` is the angle; a negative one turns the wheel
// towards the user. `phase` is a touchpad's.
void TurnWheel(QWidget& target,
               QPointF at,
               int delta,
               Notch when = Notch::AfterARest,
               Qt::ScrollPhase phase = Qt::NoScrollPhase);

// One notch towards the user.
void TurnWheelDown(QWidget& target, QPointF at, Notch when = Notch::AfterARest);

// One notch at `global`, a point of the screen over `window`, delivered as the window system
// delivers it: to the widget under the pointer.
void TurnWheelAt(QWidget& window,
                 QPointF global,
                 int delta,
                 Notch when = Notch::AfterARest,
                 Qt::ScrollPhase phase = Qt::NoScrollPhase);

}  // namespace test
