#pragma once

class QWidget;

namespace controls {

class GuardedApplication;

// Keeps every modal window of `application` above all its other windows, whatever they ask
// for: a window that stays on top (a monitor, a palette) would otherwise cover the dialog or box
// that holds the keyboard, and the program would look hung. While a modal window shows it stays
// on top itself (the window system puts the newest of those first) and is made the active
// window; when it hides it is as before. One watch for every dialog, box and file dialog of the
// program; installing it again changes nothing. GUI thread.
void KeepModalWindowsAbove(GuardedApplication& application);

// Whether the window system is asked to keep `window` above the windows that do not ask so.
bool StaysOnTop(const QWidget& window);

}  // namespace controls
