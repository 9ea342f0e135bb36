/*
 * Keeps the main window's placement as numbers in the registry and fits a placement to a screen.
 * LoadWindowPlacement gives the stored numbers as they are; fitting them with ClampPlacement is a
 * separate step, which moves the window and never resizes it.
 */
#include "console/shell/window_placement.h"

#include <algorithm>
#include <cstdint>

namespace shell {

namespace {

constexpr char kLeft[] = "MainApp.Left";
constexpr char kTop[] = "MainApp.Top";
constexpr char kWidth[] = "MainApp.Width";
constexpr char kHeight[] = "MainApp.Height";
constexpr char kWindowState[] = "MainApp.WindowState";

std::optional<int> ReadInt(const platform::registry::Key& key, const char* name) {
    const auto value = key.QueryNumber(name);
    if (!value) {
        return std::nullopt;
    }
    // The registry number is unsigned, a position may be negative: -8 is stored as 4294967288 and
    // comes back as -8 through this cast.
    return static_cast<std::int32_t>(value.Value());
}

void WriteInt(const platform::registry::Key& key, const char* name, int value) {
    key.SetNumber(name, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
}

}  // namespace

WindowPlacement ClampPlacement(WindowPlacement placement, const QRect& screen) {
    const auto clamp = [](int value, int low, int room) {
        // The lower bound is applied last and so wins for a window larger than the screen. On a
        // screen from 0 to 1920 a width of 1024 leaves room 896, so 1500 becomes 896; a width of
        // 2000 leaves -80, and the result is 0.
        return std::max(std::min(value, low + room), low);
    };
    placement.left = clamp(placement.left, screen.left(), screen.width() - placement.width);
    placement.top = clamp(placement.top, screen.top(), screen.height() - placement.height);
    return placement;
}

WindowPlacement LoadWindowPlacement(const platform::registry::Key& key) {
    WindowPlacement placement;
    const std::optional<int> left = ReadInt(key, kLeft);
    const std::optional<int> top = ReadInt(key, kTop);
    const std::optional<int> state = ReadInt(key, kWindowState);
    // A stored width and height do not survive this branch: they are overwritten with the defaults
    // too.
    if (!left || !top || !state) {
        WriteInt(key, kWindowState, 0);
        WriteInt(key, kLeft, 0);
        WriteInt(key, kTop, 0);
        WriteInt(key, kWidth, placement.width);
        WriteInt(key, kHeight, placement.height);
        return placement;
    }
    placement.left = *left;
    placement.top = *top;
    placement.windowState = *state;
    const std::optional<int> width = ReadInt(key, kWidth);
    const std::optional<int> height = ReadInt(key, kHeight);
    if (width && height) {
        placement.width = *width;
        placement.height = *height;
    }
    return placement;
}

void SaveWindowGeometry(const platform::registry::Key& key, const QRect& geometry) {
    WriteInt(key, kLeft, geometry.left());
    WriteInt(key, kTop, geometry.top());
    WriteInt(key, kWidth, geometry.width());
    WriteInt(key, kHeight, geometry.height());
}

void SaveWindowState(const platform::registry::Key& key, bool maximised) {
    WriteInt(key, kWindowState, maximised ? 2 : 0);
}

}  // namespace shell
