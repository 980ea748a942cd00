"""The Windows program under Wine at every scaling and on a desktop that changes: its bar's
edges on the work area's at 96, 120, 144 and 192 dots per inch (100 to 200 %), painted at the
screen's resolution; and docked again at once when the screens or the work area change and
the desktop says so, as Windows' own desktop does.

What Wine shows and what it does not: Wine takes the screen's resolution from the prefix's
registry (LogPixels under HKEY_CURRENT_USER\\Control Panel\\Desktop) as a process starts, and
has one resolution for every screen, so a move to a screen of another scaling is tested by the
bar's own tests (tests/win32/bar_window_test.cpp), with the message Windows sends. Wine keeps
a running process's work area until its desktop process takes in a change of the screens
(RandR), then takes the panel's _NET_WORKAREA again; it tells no running program of it, and
SPI_SETWORKAREA in another process changes only that process's own. Here the screens change
through RandR and a helper process tells every window what Windows' desktop would tell it."""

import os
import unittest

import harness
from demo.desktop import BarWatcher, wait_for
from test_desktops import resize_screen
from wine_harness import Desktop

TIMEOUT = 30  # seconds within which what a test waits for comes, even on a busy machine
SCREEN = (1280, 1024)
WORKAREA = (0, 0, 1280, 994)  # a taskbar 30 pixels high along the bottom
DPI_KEY = r"HKCU\Control Panel\Desktop"
# Long hold times: no headline step comes while a test looks.
SETTINGS = ("[Settings]\r\nStartup=False\r\nAltHeadlines=90\r\nTopStoryHold=90\r\n"
            "Moveable=True\r\nBreakingNewsSFX=False\r\n")
# The Windows tests' own executable, which doubles as a helper that tells the desktop's windows
# of a change (tests/win32/main.cpp, --desktop-changed).
HELPER = os.environ.get("TICKER_E2E_DESKTOP_HELPER", "")


def on_the_work_area(geometry, workarea, scale):
    """True when the bar's `geometry` (x, y, width, height) lies on the work area's left, right
    and bottom edges, 67 logical pixels high at `scale` to within half a pixel."""
    x, y, w, h = geometry
    left, top, width, height = workarea
    return (x, x + w, y + h) == (left, left + width, top + height) and \
        abs(h - harness.BAR_HEIGHT * scale) <= 0.5


class Scaling(unittest.TestCase):
    """The bar at 100, 125, 150 and 200 %."""

    def test_the_bar_lies_on_the_work_area_and_paints_at_every_scaling(self):
        for dpi in (96, 120, 144, 192):
            scale = dpi / 96
            with self.subTest(dpi=dpi), Desktop(*SCREEN, workarea=WORKAREA) as d:
                d.reg(["add", DPI_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi),
                       "/f"])
                try:
                    d.feed.serve(harness.STORIES)
                    d.start_ticker(SETTINGS)
                    bar = d.bar_window(timeout=TIMEOUT)
                    wait_for(lambda: on_the_work_area(d.geometry(bar), WORKAREA, scale), TIMEOUT,
                             what=f"the bar on the work area's edges at {dpi} dots per inch")
                    wait_for(lambda: d.title(bar).startswith(harness.TITLE_PREFIX), TIMEOUT,
                             what="the first download")
                    x, y, w, h = d.geometry(bar)
                    d.move_pointer_away()
                    shot = BarWatcher(d, (x, y, w, h)).wait_settled(TIMEOUT, what="the headline")
                    if dpi == 144:
                        d.screenshot("windows-bar-150.png", (x, y, w, h))
                finally:
                    d.reg(["delete", DPI_KEY, "/v", "LogPixels", "/f"], check=False)

                def at(lx, ly):
                    """The colour shown in the middle of the logical pixel (lx, ly)."""
                    return shot.at(int((lx + 0.5) * scale), int((ly + 0.5) * scale))
                # The model painted at the screen's resolution: the headline band from the name
                # plate's right edge to the bar's, the description's band below it, the story's
                # white capitals in the band.
                logical = w / scale
                self.assertEqual(at(logical - 3, 3), harness.BAR_COLOUR)
                self.assertEqual(at(66, 3), harness.BAR_COLOUR)
                self.assertEqual(at(logical - 3, harness.BAR_HEIGHT - 3),
                                 harness.DESCRIPTION_COLOUR)
                self.assertIn((255, 255, 255), shot.colours(int(70 * scale), int(8 * scale),
                                                            int(300 * scale), int(30 * scale)))
                # The pictures: at 100 % the ordinary ones, at 200 % those drawn at twice the
                # size, pixel for pixel; between, the double-size ones scaled down.
                if scale in (1, 2):
                    size = int(scale)
                    self.assertEqual(
                        shot.region(0, 0, harness.LOGO_COLUMN * size, harness.LOGO_ROWS * size),
                        harness.logo_with_buttons(scale=size), f"the logo at {dpi}")
                    self.assertEqual(shot.region(*(v * size for v in harness.NAMEPLATE)),
                                     harness.nameplate(size), f"the name plate at {dpi}")
                else:
                    self.assertGreater(len(shot.colours(0, 0, int(65 * scale), h)), 20,
                                       "the logo and the name plate, drawn")


class ChangingDesktop(unittest.TestCase):
    """The bar as the screens and the work area change under it."""

    def test_the_bar_docks_again_when_the_desktop_says_it_changed(self):
        if not HELPER:
            self.fail("TICKER_E2E_DESKTOP_HELPER is not set: run these tests with ctest")
        with Desktop(*SCREEN, workarea=WORKAREA) as d:
            d.feed.serve(harness.STORIES)
            d.start_ticker(SETTINGS)
            bar = d.bar_window(timeout=TIMEOUT)
            wait_for(lambda: d.geometry(bar) == harness.docked(WORKAREA), TIMEOUT,
                     what="the bar docked")

            def smaller_screen():
                resize_screen(d, 1024, 768)
                d.wine([HELPER, "--desktop-changed", "display"])

            def taller_taskbar():
                # The panel takes more room on the larger screen; the taskbar says so.
                d.set_workarea(0, 0, 1280, 950)
                resize_screen(d, 1280, 1024)
                d.wine([HELPER, "--desktop-changed", "work-area", "0", "0", "1280", "950"])

            for what, change, workarea in (
                    ("the screen became smaller (WM_DISPLAYCHANGE)", smaller_screen,
                     (0, 0, 1024, 768)),
                    ("the taskbar grew on a larger screen (WM_SETTINGCHANGE, SPI_SETWORKAREA)",
                     taller_taskbar, (0, 0, 1280, 950))):
                with self.subTest(what):
                    change()
                    wait_for(lambda: d.geometry(bar) == harness.docked(workarea), TIMEOUT,
                             what=f"the bar docked on {workarea} after {what}")
            x, y, w, h = d.geometry(bar)
            shot = d.wait_still((x, y, w, h))
            self.assertEqual(shot.at(w - 3, 3), harness.BAR_COLOUR, "the band across the bar")


if __name__ == "__main__":
    unittest.main()
