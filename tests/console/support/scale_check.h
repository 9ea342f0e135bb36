#pragma once

#include <QWidget>
#include <string>
#include <vector>

namespace test {

// Every number of a shown meter scale or slider scale under `root` that is not drawn whole, as
// "<box>: <number>": a number outside its scale control or outside the box that holds the
// scale, over the number before it, or not drawn.
std::vector<std::string> HiddenScaleNumbers(QWidget& root);

// The room `window`'s screen has for its client area: the screen's available area less the
// frame the window system gives it.
QSize ClientRoom(const QWidget& window);

// The extent of a scroll bar of `widget`'s style.
int ScrollBarExtent(const QWidget& widget);

// The size a window drawn at `design` takes within its screen's room: bounded by the room, its
// contents scrolling the rest, and the room of a scroll bar across, where it scrolls only one way
// and the room has it.
QSize ScrolledWindowSize(const QWidget& window, QSize design);

}  // namespace test
