#pragma once

#include <string>

namespace ticker {

/// What the desktop session's environment says of its window systems, read before the
/// program picks one.
struct SessionEnvironment {
    /// XDG_SESSION_TYPE: "wayland", "x11", "tty" ... or empty.
    std::string sessionType;
    /// WAYLAND_DISPLAY: the Wayland compositor's socket, or empty.
    std::string waylandDisplay;
    /// DISPLAY: the X server (on a Wayland desktop, its Xwayland), or empty.
    std::string display;
    /// QT_QPA_PLATFORM: the window system the user chose for Qt programs, or empty.
    std::string qtPlatform;
};

/// The Qt platform the ticker asks for, as `-platform` takes it; empty for Qt's own choice.
/// The bar docks by placing itself and staying above other windows, which a Wayland window
/// cannot do: on a Wayland session with an X server (every Wayland desktop runs Xwayland and
/// names it in DISPLAY) the ticker runs on the X server ("xcb", with Wayland only should the
/// X server not answer). A platform the user chose in QT_QPA_PLATFORM stands, and so does
/// Qt's choice on any other session.
std::string chooseQtPlatform(const SessionEnvironment& session);

/// Whether the bar runs on Qt's platform `platformName` ("xcb", "wayland", "wayland-egl" ...)
/// without docking: on Wayland it can neither place itself nor stay above other windows.
bool cannotDockOn(const std::string& platformName);

/// What the ticker says once, on its standard error, when it runs where it cannot dock.
extern const char* const kCannotDockMessage;

} // namespace ticker
