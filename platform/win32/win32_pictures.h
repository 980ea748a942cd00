#pragma once

#include "platform/win32/win32_api.h"

#include <string>

namespace ticker {

/// The system's resolution: its dots per inch over 96, that of the primary screen as the user
/// logged on. The program is aware of each screen's resolution (its manifest says so): its
/// windows' places and sizes are logical pixels of 96 dots per inch to the program, and the
/// views turn them into the pixels of the screen they are on by that screen's scale
/// (`windowScale`); this one is for what has no screen of its own.
double displayScale();

/// The scale of `monitor`: its dots per inch over 96 (GetDpiForMonitor, on Windows 8.1 and
/// later; before them every screen has the system's resolution, `displayScale`).
double monitorScale(HMONITOR monitor);

/// The scale of the screen `window` is on (GetDpiForWindow on Windows 10, version 1607, and
/// later; else its monitor's, `monitorScale`).
double windowScale(HWND window);

/// The scale of the primary screen, whose work area the bar docks on.
double primaryScale();

/// `logical` pixels in the screen's pixels, to the nearest.
int screenPixels(double logical, double scale);

/// The size at which the program's pictures are drawn for a display of `scale`: 1 for
/// ordinary screens, 2 above them (a scale such as 1.25 or 1.5 takes the double-size picture,
/// scaled down, rather than the ordinary one scaled up), as the Linux program chooses.
int pictureScale(double scale);

/// The program's picture `name` ("logo") drawn at `scale` (1 or 2), from the executable's
/// BITMAP resources (NAME and NAME_2X). Loaded once and kept for the process's life; null
/// for a picture the program does not have.
HBITMAP programPicture(const std::string& name, int scale);

/// The program's picture `name` as the bar shows it in `width` by `height` of the screen's
/// pixels on a display of `scale`: the drawing for that density (`pictureScale`) as it is when it
/// has that size, else that drawing scaled to it smoothly, once, and kept for the process's life.
/// A view copies it as it is, whole or in part: a part painted again is the very pixels a whole
/// paint gives. Null for a picture the program does not have.
HBITMAP shownPicture(const std::string& name, int width, int height, double scale);

/// The program's pointing hand for `scale` (1 or 2), its hot spot on the fingertip; loaded
/// once and kept. The system's hand when the resource cannot be had.
HCURSOR handPointer(int scale);

/// The program's icon at `size` pixels square, the picture of that size in the icon
/// resource when there is one; loaded once and kept.
HICON programIcon(int size);

} // namespace ticker
