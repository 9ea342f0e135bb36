#pragma once

#include <QRect>
#include <optional>
#include <vector>

class QScrollArea;
class QWidget;

namespace controls {

// The band at the foot of a form placed in pixels that holds its buttons (OK, Close), kept
// below the form's contents where they scroll, as a laid-out dialog keeps its row of buttons.

// The top of that band among the places of a form's children (its coordinates): the
// lowest line that no child crosses, with a push button at or below it and a child above it;
// none where the band would take more than a third of `roomHeight`, the height the window
// has. `buttons` says which of `places` are push buttons.
std::optional<int> FootTop(const std::vector<QRect>& places,
                           const std::vector<bool>& buttons,
                           int formHeight,
                           int roomHeight);

// Makes the foot of `window`, for the children whose top is at or below `top` of `form` (the
// form's size): an area `form.height() - top` high, to go below `area` (its scrolling contents)
// in the window's layout. It shows the foot of a surface as large as the whole form (the scrolled
// contents and the band), on which those children keep the places the form gives them; it
// scrolls across with `area`, never up or down. Returns the foot; its widget is the surface to
// move those children onto.
QScrollArea* MakeFoot(QWidget& window, QScrollArea& area, QSize form, int top);

// The height of the foot MakeFoot gave `window`; 0 where it has none.
int FootHeight(const QWidget& window);

}  // namespace controls
