/*
 * Decides whether windows would be visible by walking the platform list in order. Classify judges
 * one entry; the first that shows or is headless settles the answer, and an unavailable one passes
 * the decision on to the next.
 */
#include "service/host/display.h"

#include <cstdlib>

namespace host {

namespace {

enum class Platform { Shows, Headless, Unavailable };

std::string_view Env(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable becomes an empty view, because a string_view must not be built from a null
    // pointer; unset and empty thus count the same.
    return value ? std::string_view(value) : std::string_view();
}

Platform Classify(std::string_view platform, std::string_view x11, std::string_view wayland) {
    // Cuts off the options; without a ':' find gives npos and substr keeps the whole name.
    platform = platform.substr(0, platform.find(':'));
    if (platform.empty()) {
        return Platform::Unavailable;
    }
    if (platform == "offscreen" || platform == "minimal" || platform == "minimalegl") {
        return Platform::Headless;
    }
    if (platform == "xcb") {
        return x11.empty() ? Platform::Unavailable : Platform::Shows;
    }
    if (platform.starts_with("wayland")) {
        return wayland.empty() ? Platform::Unavailable : Platform::Shows;
    }
    return Platform::Shows;
}

}  // namespace

bool HasDisplay(std::string_view qpaPlatform, std::string_view x11, std::string_view wayland) {
    if (qpaPlatform.empty()) {
        return !x11.empty() || !wayland.empty();
    }
    // Qt takes the first platform of the list that it can start.
    while (true) {
        const std::size_t end = qpaPlatform.find(';');
        // With only DISPLAY set, "wayland;xcb" skips the first entry and returns true at the
        // second, while "offscreen;xcb" returns false at once.
        switch (Classify(qpaPlatform.substr(0, end), x11, wayland)) {
            case Platform::Shows:
                return true;
            case Platform::Headless:
                return false;
            case Platform::Unavailable:
                break;
        }
        if (end == std::string_view::npos) {
            return false;
        }
        qpaPlatform.remove_prefix(end + 1);
    }
}

bool HasDisplay() {
    return HasDisplay(Env("QT_QPA_PLATFORM"), Env("DISPLAY"), Env("WAYLAND_DISPLAY"));
}

}  // namespace host
