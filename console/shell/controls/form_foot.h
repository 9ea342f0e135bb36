#pragma once

#include <QRect>
#include <optional>
#include <vector>

class QScrollArea;
class QWidget;

namespace controls {

// The band at the foot of a form placed in pixels that holds its buttons (OK, Close), kept
// below the form's contents where they scroll, as a laid-out dialog keeps its row of buttons.

// The top of that band among the places of a form's children (its coordinates): the lowest
// line that no child crosses, with a push button at or below it and a child above it; none
// where the band would take more than a third of `roomHeight`, the height the window has.
// `buttons` says which of `places` are push buttons.
std::optional<int> FootTop(const std::vector<QRect>& places,
                           const std::vector<bool>& buttons,
                           int formHeight,
                           int roomHeight);

// Where the part of that band (from `top` down) starts that stays at the window's right as the
// rest scrolls across, with the buttons at its right: from the left edge of its leftmost push
// button in the right half of the form, where no child of the band crosses it (else none), the
// room on the button's left up to `clear` goes with it, as far as the band's children left of it
// leave that room free. What scrolls beside the buttons is thus cut that far from them.
std::optional<int> FootRightFrom(const std::vector<QRect>& places,
                                 const std::vector<bool>& buttons,
                                 int formWidth,
                                 int top,
                                 int clear);

// The foot of a window whose contents scroll.
struct Foot {
    QWidget* frame;              // goes below the scrolling contents in the window's layout
    QWidget* left;               // the surface for what scrolls across with the contents
    QWidget* right;              // the surface for the buttons kept at the right, or none
    std::vector<QWidget*> made;  // every widget made for it
};

// Makes the foot of `window` for the band from `top` down of `form` (the form's size), to go
// below `area` (its scrolling contents): `form.height() - top` high. Each part shows the foot
// of a surface as large as the whole form, on which the band's children keep the places the
// form gives them, and never scrolls up or down. The left part scrolls across with `area`;
// the right part, from `rightFrom` of the form where given, shows the form's right end, at the
// window's right.
Foot MakeFoot(
    QWidget& window, QScrollArea& area, QSize form, int top, std::optional<int> rightFrom);

// The height of the foot MakeFoot gave `window`; 0 where it has none.
int FootHeight(const QWidget& window);

}  // namespace controls
