/*
 * Chooses the Qt platform from the session's environment and tells which platforms leave the bar
 * unable to dock.
 */
#include "app/window_system.h"

namespace ticker {

const char* const kCannotDockMessage =
    "vornic-ticker: running on Wayland, where a window can neither place itself nor stay above "
    "other windows: the bar cannot dock on the bottom edge of the screen and runs as an "
    "ordinary window. The ticker docks through the desktop's X server (Xwayland, named in "
    "DISPLAY) wherever there is one.";

namespace {

bool isWaylandSession(const SessionEnvironment& session) {
    return session.sessionType == "wayland" || !session.waylandDisplay.empty();
}

} // namespace

std::string chooseQtPlatform(const SessionEnvironment& session) {
    // Example: sessionType "wayland", display ":0" and qtPlatform empty give "xcb;wayland". Any
    // qtPlatform, a non-Wayland session or an empty display gives empty.
    if (!session.qtPlatform.empty() || !isWaylandSession(session) || session.display.empty()) {
        return {};
    }
    return "xcb;wayland";
}

bool cannotDockOn(const std::string& platformName) {
    // rfind at position 0 is a prefix test, so "wayland-egl" matches too.
    return platformName.rfind("wayland", 0) == 0;
}

} // namespace ticker
