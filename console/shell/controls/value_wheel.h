#pragma once

#include <QPointF>
#include <QPointer>
#include <QtGlobal>
#include <functional>

class QWheelEvent;
class QWidget;

namespace controls {

// The wheel over a control that changes a value, as desktop programs have it: such a control
// takes the wheel only while it holds its window's focus, which the user gave it by a click or
// Tab. Otherwise the wheel goes on to what holds it (a page that scrolls), and neither the value
// nor the focus changes, so that a page scrolled under the pointer changes nothing on its way.
// Every other widget (a list, a tree, a text, a grid, a scroll area) keeps its wheel.
// `GuardedApplication` applies it to every wheel event of the program. GUI thread.

// A value control that draws several parts as one, of which only some change a value with the
// wheel (the gains of the unit picture). The focus alone does not tell which part the user
// meant: such a control keeps a chosen part (chosen by a click or by keys, and drawn as chosen),
// and the wheel is its own only over that part; elsewhere it goes on as without the focus.
class WheelParts {
  public:
    // Whether the wheel at `position` (in the control's coordinates) is the control's own.
    virtual bool OwnsWheelAt(QPointF position) const = 0;

  protected:
    ~WheelParts() = default;
};

// Marks one of the program's own widgets that changes a value with the wheel (a slider, a
// picture whose parts step a gain) as a value control.
void TakeWheelOnlyWithFocus(QWidget& control);

// Whether `widget` changes a value with the wheel: a combo box, a spin box, a slider or a dial
// (a scroll bar scrolls), or a widget marked above.
bool IsValueControl(const QWidget& widget);

// The value control that `receiver` is, or is a part of, and that does not take a wheel met at
// `globalPosition` (it lacks the focus, or the point is not over its chosen part), so that the
// wheel goes on to what holds it; null when the wheel is the receiver's own. Null too while a
// popup is open: the popup takes the wheel.
QWidget* WheelPassesOver(QWidget& receiver, QPointF globalPosition);

// Delivers a wheel event, or a copy of one passed on, to `holder` as the application delivers an
// event, and returns its result.
using WheelDelivery = std::function<bool(QWidget& holder, QWheelEvent& passed)>;

// Offers `wheel`, met over `control`, to what holds the control, from its parent outward as the
// platform passes a wheel on, passing over value controls that do not take it, until one takes it
// or a window's edge is reached; each copy goes to its widget through `deliver`, whose result
// says whether the widget handled it. Returns whether one took it.
bool PassWheelOn(const QWidget& control, const QWheelEvent& wheel, const WheelDelivery& deliver);

// Offers `wheel` to `first` and on to what holds it, as `PassWheelOn` offers it to what holds a
// control.
bool OfferWheel(QWidget& first, const QWheelEvent& wheel, const WheelDelivery& deliver);

// A turn of the wheel belongs to what it began over, as a web browser keeps it: the notches
// that follow one another closely with the pointer still go where the first went, whatever the
// turn brings under the pointer. A turn that began by scrolling a page keeps scrolling it past a
// control that the page brings under the pointer, and a control takes the wheel only for a turn
// that begins over it. A turn ends when the wheel rests, the pointer moves, or the user clicks
// or types; a touchpad's scrolling, told by its phases, is one turn from its beginning to its
// end. Times are the notches' own, as the platform stamps them. GUI thread.
class WheelTurn {
  public:
    // The least pause between two notches, in milliseconds, that ends a turn.
    static constexpr quint64 kRestMs = 500;
    // How far the pointer may move, in pixels, within a turn.
    static constexpr qreal kStillPixels = 2;

    // Delivers `notch`, a notch of the platform met over `receiver`, to what its turn belongs
    // to; a notch that begins a turn goes by the focus rule above. Returns what the
    // application's delivery of it returns.
    bool Deliver(QWidget& receiver, QWheelEvent& notch, const WheelDelivery& deliver);

    void End();

  private:
    bool Continues(const QWidget& receiver, const QWheelEvent& notch) const;

    // What the first notch went to: a value control it passed over, or else its receiver.
    QPointer<QWidget> m_from;
    bool m_passedOver = false;
    bool m_phased = false;
    QPointF m_at;
    quint64 m_last = 0;
};

}  // namespace controls
