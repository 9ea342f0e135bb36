#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

class QComboBox;
class QLayout;
class QLayoutItem;
class QScreen;
class QWidget;

namespace controls {

// The forms are placed in pixels for fonts drawn at 96 dots per inch. Where fonts are drawn at
// another resolution (a user's larger text with the display's own scaling off), each widget
// that no layout places is scaled by the same ratio when it is first polished: its place and
// size, its size limits and a font given in pixels, so that its text keeps the room it was
// drawn with; a window opens at its design size so scaled. At 96 dots per inch (and wherever
// the display scales whole windows) nothing is scaled. A form is polished as its window is
// first shown (or where it asks for its sizes from the style), not earlier where pending
// events run. Every window the user opens (not a main window) is kept within its screen as it
// is first shown, its frame included: where even its least size is larger, its contents scroll
// (FitRoom). A dialog whose children are placed in pixels is made no smaller than its form
// then, which it shows whole at that size only. Moved to another screen, a window takes the
// least size of that screen as it took that of the first; where that changes its size, it is
// moved the least that puts it wholly on that screen, on which it then rests.
// Installed on the application by PrepareApplication; GUI thread.
class FormScaling final : public QObject {
  public:
    using QObject::QObject;

    // The ratio of the resolution `widget`'s fonts are drawn at to the forms' 96.
    static double Ratio(const QWidget& widget);

    // `pixels` of the forms scaled by `ratio` (Ratio or AppliedRatio), rounded.
    static int Scaled(int pixels, double ratio);

    // Marks `widget` as one that places its children itself from the fonts they are drawn
    // with: its children (and theirs) are left as it places them.
    static void PlacesOwnChildren(QWidget& widget);

    // The ratio `widget`'s place and size have been scaled by: 1 before it is polished (and
    // where it is not scaled), Ratio after.
    static double AppliedRatio(const QWidget& widget);

    // A size of the forms' pixels for `widget` as it stands: unchanged before it is polished
    // (the polish scales it), scaled once it has been.
    static QSize ForWidget(const QWidget& widget, QSize designSize);

    // A place of the forms' pixels for `widget` (its parent's coordinates), likewise.
    static QRect ForWidget(const QWidget& widget, QRect designPlace);

    // Resizes `widget` to ForWidget(`designSize`); a window whose contents scroll (FitRoom)
    // takes that size though it is less than its least (KeepWithinScreen then gives it to its
    // contents); a dialog placed in pixels, shown already, takes it as its least.
    static void Resize(QWidget& widget, QSize designSize);

    // Keeps the window `window` within `room` (its client area's most on the screen): a larger
    // size is bounded; where its least size (for a window without a layout, its size) is
    // larger, its children and layout move into a scrolling area that fills the window, in
    // which they keep their sizes (a size the form fixed, else their layout's least as it
    // changes); a dialog's row of buttons (ButtonRow), or the band at the foot of a form placed
    // in pixels that holds its buttons (FootTop), stays below that area, in sight, and the
    // window takes the room of a scroll bar across where the screen has it. Called as each
    // window is first shown. Where they scroll already, the sizes the window was given since go
    // to the scrolled contents, and the window is bounded again.
    static void FitRoom(QWidget& window, QSize room);

    // The contents FitRoom moved into a scrolling area of `window`, or none.
    static QWidget* ScrolledContents(const QWidget& window);

    // FitRoom on `window`'s screen, for a window that sizes itself again once shown (a layout
    // it switches, pages it arranges): it stays within its screen as its first show kept it,
    // and moves the least that keeps its whole frame (title bar and borders) on the screen's
    // available area. Before that first show it does nothing: the show does it.
    static void KeepWithinScreen(QWidget& window);

    // For a window that places itself and that FitRoom does not keep (a main window, which
    // its layout fills): bounds its size to its screen's room, never below its least size, and
    // moves it the least that keeps its whole frame on the screen, as KeepWithinScreen does.
    // Where its least size is larger than that room, its central widget's contents scroll
    // (FitRoom; a row of buttons at their foot stays below them), its menus, tool bars and
    // status bar in sight. Made smaller to fit a screen, it takes back the size it had on a
    // screen with the room for it. Called before the window is polished, it is placed again as
    // it is first shown, with the sizes its font gives it. Before the window manager has framed
    // it, its frame is taken to be that of another window shown; once its own is known it is
    // kept on its screen again, once, with that, from the place it was meant to go.
    static void PlaceWithinScreen(QWidget& window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    static void FrameMayBeKnown(QWidget& window);
};

// The screen that holds the most of `place` (desktop coordinates), or none where it lies on no
// screen.
QScreen* ScreenHolding(const QRect& place);

// Where a window placed at `place` (its frame's top left corner) is kept: moved the least that
// puts `window`'s whole frame, at its size, on the screen that holds the most of it (the primary
// where none does), as a window placed before it is shown is kept on its screen.
QPoint PlaceKeptOnScreen(const QWidget& window, QPoint place);

// A dialog's row of buttons (OK and Cancel, Close): the last item of `layout` where that lays
// out from top to bottom and the item is a row of buttons and the room between them only; else
// none. Where a dialog's contents scroll, this row stays below them (FitRoom).
QLayoutItem* ButtonRow(const QLayout& layout);

// Whether a layout of `widget`'s parent places it; else its form places it by hand.
bool LaidOut(const QWidget& widget);

// The width a list box takes under its style to show an entry `textWidth` wide.
int ComboWidthFor(const QComboBox& combo, int textWidth);

}  // namespace controls
