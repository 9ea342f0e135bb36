#pragma once

#include <QPointF>
#include <Qt>
#include <QtGlobal>
#include <functional>
#include <vector>

class QWidget;

namespace test {

// When a notch comes after the one before, and the keys held as it comes: after a rest of the
// wheel, so that it begins a turn of its own, closely, as the notches of one turn do, or after a
// pause of the test's choosing.
struct Notch {
    quint64 afterMs = 0;
    Qt::KeyboardModifiers modifiers{};

    static const Notch AfterARest;
    static const Notch Quickly;

    static Notch After(quint64 ms) { return {ms}; }

    // The same notch with `held` held.
    Notch With(Qt::KeyboardModifiers held) const { return {afterMs, held}; }
};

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

// The pointer moved to `global`, as the window system tells it: to the window under it.
void MovePointer(QPointF global);

// A notch of a user who goes on turning the wheel, and what the hand does before it.
struct GoingOn {
    Notch when = Notch::Quickly;
    Qt::ScrollPhase phase = Qt::NoScrollPhase;
    // How far the hand drifts the pointer before the notch.
    QPointF drift{};
    // Shift pressed and let go before the notch.
    bool shiftTapped = false;
};

// A way a user goes on turning the wheel once its first notch scrolled a page.
struct WayOfTurning {
    const char* name;
    std::vector<GoingOn> steps;

    bool Phased() const { return steps.front().phase != Qt::NoScrollPhase; }
};

// The ways of a hand resting on the mouse: quick notches, a touchpad's scrolling, notches 0.7 s
// and 1.2 s apart, a pause of 2.5 s, the pointer drifting 3 px a notch or 8 px, Shift tapped,
// Shift or Ctrl held.
const std::vector<WayOfTurning>& WaysOfGoingOn();

// Turns the wheel down over `window` with the pointer at `global`, as `way` does: a first notch
// after a rest (a touchpad's beginning and first update for a phased way), then its steps, the
// pointer moved by each drift and Shift tapped on the window's focus where the way says. Returns
// where the pointer ends.
QPointF TurnAsAUserDoes(QWidget& window,
                        QPointF global,
                        const WayOfTurning& way,
                        const std::function<void()>& afterTheFirstNotch = {});

// One notch at `global`, a point of the screen over `window`, delivered as the window system
// delivers it: to the widget under the pointer.
void TurnWheelAt(QWidget& window,
                 QPointF global,
                 int delta,
                 Notch when = Notch::AfterARest,
                 Qt::ScrollPhase phase = Qt::NoScrollPhase);

}  // namespace test
