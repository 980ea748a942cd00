// Which window system the ticker asks Qt for, from the session's environment: the X server
// wherever one is reachable on a Wayland desktop, the user's own choice always, and the
// platforms on which the bar cannot dock.
#include "app/window_system.h"

#include <gtest/gtest.h>

namespace ticker {
namespace {

TEST(WindowSystem, AWaylandSessionRunsOnItsXServerUnlessTheUserChoseAPlatform) {
    struct Case {
        const char* name;
        SessionEnvironment session;
        const char* platform;
    };
    const Case cases[] = {
        {"a Wayland desktop with Xwayland", {"wayland", "wayland-0", ":0", ""}, "xcb;wayland"},
        {"a compositor named without a session type", {"", "wayland-1", ":1", ""}, "xcb;wayland"},
        {"a Wayland session type without a compositor's socket",
         {"wayland", "", ":0", ""},
         "xcb;wayland"},
        {"a Wayland session without an X server", {"wayland", "wayland-0", "", ""}, ""},
        {"the user chose Wayland", {"wayland", "wayland-0", ":0", "wayland"}, ""},
        {"the user chose the X server", {"wayland", "wayland-0", ":0", "xcb"}, ""},
        {"an X11 session", {"x11", "", ":0", ""}, ""},
        {"no session type on an X server", {"", "", ":5", ""}, ""},
        {"a console", {"tty", "", "", ""}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseQtPlatform(c.session), c.platform) << c.name;
    }
}

TEST(WindowSystem, TheBarCannotDockOnQtsWaylandPlatforms) {
    struct Case {
        const char* platform;
        bool cannotDock;
    };
    const Case cases[] = {{"xcb", false},       {"wayland", true}, {"wayland-egl", true},
                          {"offscreen", false}, {"", false},       {"eglfs", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(cannotDockOn(c.platform), c.cannotDock) << c.platform;
    }
}

} // namespace
} // namespace ticker
