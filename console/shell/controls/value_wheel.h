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
    // Whether a wheel at `position` (in the control's coordinates) with `modifiers` held is the
    // control's own. Never with Shift, Ctrl or Alt held: such a wheel is the page's.
    bool OwnsWheel(QPointF position, Qt::KeyboardModifiers modifiers) const;

  protected:
    ~WheelParts() = default;

    // Whether the wheel at `position` is over the chosen part.
    virtual bool OwnsWheelAt(QPointF position) const = 0;
};

// Marks one of the program's own widgets that changes a value with the wheel (a slider, a
// picture whose parts step a gain) as a value control.
void TakeWheelOnlyWithFocus(QWidget& control);

// Whether `widget` changes a value with the wheel: a combo box, a spin box, a slider or a dial
// (a scroll bar scrolls), or a widget marked above.
bool IsValueControl(const QWidget& widget);

// The value control that `receiver` is, or is a part of, and that does not take `wheel` (it
// lacks the focus, or the wheel is not over its chosen part), so that the wheel goes on to what
// holds it; null when the wheel is the receiver's own. Null too while a popup is open: the
// popup takes the wheel.
QWidget* WheelPassesOver(QWidget& receiver, const QWheelEvent& wheel);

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

// A turn of the wheel belongs to what it began over, as a web browser keeps it: the notches that
// follow one another closely go where the first went, whatever the turn brings under the pointer
// and however the hand on the mouse drifts. A turn that began by scrolling a page keeps scrolling
// it past a control that the page brings under the pointer; one that began by stepping a control
// keeps stepping it when the pointer slips off it. A turn ends when the wheel rests, the pointer
// moves, or the user clicks or types (Shift, Ctrl or Alt alone is no typing); a touchpad's
// scrolling, told by its phases, is one turn from its beginning to its end.
// Nor does a rest hand the wheel to what the scrolling left under the pointer: a value control
// there takes no notch, however long the wheel rests, until the user moves the pointer or clicks;
// the page it lies on keeps the wheel. Times are the notches' own, as the platform stamps them.
// GUI thread.
class WheelTurn {
  public:
    // The least pause between two notches, in milliseconds, that ends a turn.
    static constexpr quint64 kRestMs = 500;
    // How far the pointer may drift, in pixels, from one notch to the next or from where a
    // page's scrolling left it, before it counts as moved.
    static constexpr qreal kDriftPixels = 10;

    // Delivers `notch`, a notch of the platform met over `receiver`, to what its turn belongs
    // to; a notch that begins a turn goes by the focus rule above, unless it comes where the
    // scrolling of a page left the pointer. Returns what the application's delivery of it
    // returns.
    bool Deliver(QWidget& receiver, QWheelEvent& notch, const WheelDelivery& deliver);

    // The pointer is at `globalPosition`: a move beyond the drift ends the turn and the page's
    // hold on the wheel.
    void PointerAt(QPointF globalPosition);
    // The user typed: the turn ends.
    void Typed();
    // The user clicked: the turn and the page's hold on the wheel end.
    void Clicked();

  private:
    bool Continues(const QWidget& receiver, const QWheelEvent& notch) const;
    void Begin(QWidget& receiver, const QWheelEvent& notch);
    // Whether `notch` comes where the scrolling of a page in the receiver's window left the
    // pointer.
    bool AtScrolledPage(const QWidget& receiver, const QWheelEvent& notch) const;

    // What the first notch went to: a value control it passed over, or else its receiver.
    QPointer<QWidget> m_from;
    bool m_passedOver = false;
    // Whether a value control took the first notch: the turn steps it.
    bool m_stepsControl = false;
    bool m_phased = false;
    // Where the first notch and the last came.
    QPointF m_first;
    QPointF m_at;
    quint64 m_last = 0;
    // The window and the point where a page's scrolling by the wheel left the pointer; the page
    // keeps the wheel there.
    QPointer<QWidget> m_scrolledWindow;
    QPointF m_scrolledAt;
};

}  // namespace controls
