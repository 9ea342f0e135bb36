#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

namespace controls {

// The arrow keys on the buttons of a group (a QButtonGroup, or auto-exclusive buttons such as
// radio buttons) move the focus among them, and the platform checks the button they move to: a
// click. Where that check acts at once (connects or disconnects the site, writes to a unit),
// merely moving the focus would act. Under a scope marked here the arrow keys only move the
// focus; only a click or Space acts. An arrow key with no button of the group to move to goes on
// to what holds the group, as the platform passes it on (a page that scrolls). Elsewhere (a
// dialog that still needs OK) the platform's way stays. `GuardedApplication` applies it to every
// key of the program. GUI thread.

// Marks `scope`: on every button of a group it holds (its own dialogs excepted), the arrow
// keys check nothing.
void KeepArrowKeysFromChecking(QWidget& scope);

// For an arrow key pressed on a button of a group under such a scope: moves the focus to the
// nearest enabled button of its group in the key's direction and takes the key; where there is
// none, passes the key over the button to its parent through `deliver`, which offers it from
// there outward as the platform does a key its receiver leaves. Checks none; returns true.
// False, touching nothing, for any other key or widget.
bool MoveFocusWithoutChecking(QWidget& receiver,
                              QKeyEvent& key,
                              const std::function<void(QWidget& parent, QKeyEvent& key)>& deliver);

}  // namespace controls
