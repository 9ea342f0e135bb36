#pragma once

#include <span>

#include "console/shell/main_actions_presenter.h"

namespace shell {

// How a command of the main window shows: its caption, its key (the one the design gives, else
// the key Linux desktops give such a command, else none: empty) and its symbol, a freedesktop
// icon name of the resource file's icon theme (none: empty).
struct MainActionLook {
    MainAction action;
    const char* caption;
    const char* shortcut;
    const char* icon;
};

// Every command's look, in the order of MainAction.
std::span<const MainActionLook> MainActionLooks();

// The symbol of `action` (empty for none).
const char* MainActionIcon(MainAction action);

}  // namespace shell
