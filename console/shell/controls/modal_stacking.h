#pragma once

class QWidget;

namespace controls {

class GuardedApplication;

// Keeps every modal window of `application` above the program's windows that stay on top (a
// monitor, a palette), which would otherwise cover the dialog or box that holds the keyboard, so
// that the program would look hung; and above nothing else. A modal window shown while such a
// window of the program shows stays on top itself while it shows (the window system puts the
// newest of those first) and is made the active window; when it hides its flags are as they
// were. With none of them showing, it is left as it asked, so it never covers another program.
// One watch for every dialog, box and file dialog of the program; installing it again changes
// nothing. GUI thread.
void KeepModalWindowsAbove(GuardedApplication& application);

// Whether the window system is asked to keep `window` above the windows that do not ask so.
bool StaysOnTop(const QWidget& window);

}  // namespace controls
