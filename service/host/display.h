#pragma once

#include <string_view>

namespace host {

// Whether a person can see what the program shows: decided from the Qt platform the program
// would use (QT_QPA_PLATFORM, possibly a ';'-separated list of fall-backs, each optionally
// followed by ':' and options) and the X11 and Wayland display variables. Qt takes the first
// platform it can start: "offscreen" and "minimal" always start and show nothing; "xcb" needs
// DISPLAY and "wayland..." needs WAYLAND_DISPLAY; any other platform draws on its own device.
// With no platform named, either display variable will do.
bool HasDisplay(std::string_view qpaPlatform, std::string_view x11, std::string_view wayland);

// The same from the process environment.
bool HasDisplay();

}  // namespace host
