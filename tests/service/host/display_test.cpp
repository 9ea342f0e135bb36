/*
 * Checks how the choice of Qt platform and the two display variables together decide whether
 * windows can be shown. The variables are passed in as plain strings, so the test never touches
 * the real environment.
 */
#include "service/host/display.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(Display_HasDisplay, FromPlatformAndDisplayVariables) {
    struct Case {
        const char* platform;
        const char* x11;
        const char* wayland;
        bool shows;
    };

    // In a list the entries count in order: "wayland;xcb" with only DISPLAY set falls through to
    // xcb and shows, while "offscreen;xcb" stops at offscreen. Options after a colon do not change
    // the result.
    const Case cases[] = {
        {"", "", "", false},
        {"", ":0", "", true},
        {"", "", "wayland-0", true},
        {"offscreen", ":0", "wayland-0", false},
        {"minimal", ":0", "", false},
        {"xcb", ":0", "", true},
        {"xcb", "", "wayland-0", false},
        {"wayland", "", "wayland-0", true},
        {"wayland-egl", "", "", false},
        {"wayland;xcb", ":0", "", true},
        {"wayland;offscreen", ":0", "", false},
        {"offscreen;xcb", ":0", "", false},
        {"xcb:nograb", ":1", "", true},
        {"eglfs", "", "", true},
        {"vnc:size=800x600", "", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasDisplay(c.platform, c.x11, c.wayland), c.shows)
            << '"' << c.platform << "\" DISPLAY=\"" << c.x11 << "\" WAYLAND_DISPLAY=\"" << c.wayland
            << '"';
    }
}

}  // namespace
}  // namespace host
