/*
 * Delivers synthetic wheel notches that look like the platform's own, and builds whole turning
 * gestures from them. TurnWheelAt finds the widget under a global point and passes it to
 * TurnWheel, which stamps and delivers the event; TurnAsAUserDoes plays a first notch and then the
 * steps of one way. Timestamps come from one counter shared by every caller, so time passes for
 * the receiver without waiting.
 */
#include "tests/console/support/wheel_notch.h"

#include <QCoreApplication>
#include <QCursor>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include "console/shell/controls/value_wheel.h"

namespace test {

namespace {

// The platform's time of the last notch, in milliseconds.
quint64 g_lastNotch = 0;

}  // namespace

const Notch Notch::AfterARest{controls::WheelTurn::kRestMs};
const Notch Notch::Quickly{controls::WheelTurn::kRestMs / 10};

void TurnWheel(QWidget& target, QPointF at, int delta, Notch when, Qt::ScrollPhase phase) {
    // Advanced before the stamp and not reset, so Notch::After(700) is 700 ms past the previous
    // notch, whichever widget took that one.
    g_lastNotch += when.afterMs;
    QWheelEvent wheel(at,
                      target.mapToGlobal(at),
                      QPoint(),
                      QPoint(0, delta),
                      Qt::NoButton,
                      when.modifiers,
                      phase,
                      false);
    wheel.setTimestamp(g_lastNotch);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // Calls notify directly because sendEvent would clear the spontaneous flag just set.
    QCoreApplication::instance()->notify(&target, &wheel);
}

void TurnWheelDown(QWidget& target, QPointF at, Notch when) {
    TurnWheel(target, at, -QWheelEvent::DefaultDeltasPerStep, when);
}

void TurnWheelAt(QWidget& window, QPointF global, int delta, Notch when, Qt::ScrollPhase phase) {
    QWidget* under = window.childAt(window.mapFromGlobal(global).toPoint());
    // childAt gives null where no child lies under the point; the window itself then takes the
    // notch.
    QWidget& target = under ? *under : window;
    TurnWheel(target, target.mapFromGlobal(global), delta, when, phase);
}

void MovePointer(QPointF global) {
    QCursor::setPos(global.toPoint());
    // Lets the widgets handle what the move causes before the next notch arrives.
    QCoreApplication::processEvents();
}

const std::vector<WayOfTurning>& WaysOfGoingOn() {
    static const std::vector<WayOfTurning> ways = {
        {"quick notches", {{}, {}}},
        {"a touchpad's scrolling",
         {{.phase = Qt::ScrollUpdate}, {.phase = Qt::ScrollUpdate}, {.phase = Qt::ScrollEnd}}},
        {"notches 0.7 s apart", {{Notch::After(700)}, {Notch::After(700)}}},
        {"notches 1.2 s apart", {{Notch::After(1200)}, {Notch::After(1200)}}},
        {"a pause of 2.5 s", {{Notch::After(2500)}}},
        {"the hand drifting 3 px a notch",
         {{.drift = {3, 0}}, {.drift = {3, 0}}, {.drift = {3, 0}}, {.drift = {3, 0}}}},
        {"the hand drifting 8 px", {{.drift = {8, 0}}}},
        {"slowly, the hand drifting 8 px", {{Notch::After(1200), {}, {8, 0}}}},
        {"Shift pressed and let go", {{.shiftTapped = true}}},
        {"Shift held after a rest", {{Notch::AfterARest.With(Qt::ShiftModifier)}}},
        {"Ctrl held", {{Notch::Quickly.With(Qt::ControlModifier)}}},
    };
    return ways;
}

QPointF TurnAsAUserDoes(QWidget& window,
                        QPointF global,
                        const WayOfTurning& way,
                        const std::function<void()>& afterTheFirstNotch) {
    const int down = -QWheelEvent::DefaultDeltasPerStep;
    if (way.Phased()) {
        // The begin event scrolls by 0 and carries the rest; the first real movement is the update
        // after it.
        TurnWheelAt(window, global, 0, Notch::AfterARest, Qt::ScrollBegin);
        TurnWheelAt(window, global, down, Notch::Quickly, Qt::ScrollUpdate);
    } else {
        TurnWheelAt(window, global, down);
    }
    if (afterTheFirstNotch) {
        afterTheFirstNotch();
    }
    for (const GoingOn& step : way.steps) {
        if (step.drift != QPointF()) {
            // Drifts add up: four steps of 3 px end 12 px from the start.
            global += step.drift;
            MovePointer(global);
        }
        if (step.shiftTapped && window.focusWidget()) {
            QTest::keyClick(window.focusWidget(), Qt::Key_Shift);
        }
        TurnWheelAt(window, global, down, step.when, step.phase);
    }
    return global;
}

}  // namespace test
