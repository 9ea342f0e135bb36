#pragma once

#include <QRect>
#include <optional>

#include "platform/registry/registry.h"

namespace shell {

// The main window's stored placement: "MainApp.Left", "Top", "Width", "Height" and
// "WindowState" (0 normal, 2 maximised) under the console's key.
struct WindowPlacement {
    int left = 0;
    int top = 0;
    int width = 1024;
    int height = 734;
    int windowState = 0;

    bool operator==(const WindowPlacement&) const = default;
};

// Keeps the whole window on `screen` (its available geometry): negative positions become the
// screen's edge, a window reaching past the right or bottom edge moves back.
WindowPlacement ClampPlacement(WindowPlacement placement, const QRect& screen);

// Reads the placement; when position or state is missing, writes the defaults (0, 0, 1024,
// 734, state 0) and gives them. A stored size is used only when both parts are there.
WindowPlacement LoadWindowPlacement(const platform::registry::Key& key);

// The end of a move or resize: left, top, width, height.
void SaveWindowGeometry(const platform::registry::Key& key, const QRect& geometry);

// Closing: 2 for a maximised window, 0 for every other (a minimised one too).
void SaveWindowState(const platform::registry::Key& key, bool maximised);

}  // namespace shell
