#pragma once

class QKeyEvent;
class QWidget;

namespace controls {

// The arrow keys on the buttons of a group (a QButtonGroup, or auto-exclusive buttons such as
// radio buttons) move the focus among them, and the platform checks the button they move to: a
// click. Where that check acts at once (connects or disconnects the site, writes to a unit),
// merely moving the focus would act. Under a scope marked here the arrow keys only move the
// focus; only a click, Space or Return acts. Elsewhere (a dialog that still needs OK) the
// platform's way stays. `GuardedApplication` applies it to every key of the program. GUI thread.

// Marks `scope`: on every button of a group it holds (its own dialogs excepted), the arrow
// keys check nothing.
void KeepArrowKeysFromChecking(QWidget& scope);

// For an arrow key pressed on a button of a group under such a scope: moves the focus to the
// nearest enabled button of its group in the key's direction, if any, checks none and takes
// the key; returns true. False, touching nothing, for any other key or widget.
bool MoveFocusWithoutChecking(QWidget& receiver, QKeyEvent& key);

}  // namespace controls
