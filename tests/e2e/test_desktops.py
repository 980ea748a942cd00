"""The bar on desktops with a taskbar: docked on the work area's bottom edge, across its
width, at start, again at each headline step when the taskbar moves and it may not be moved,
and at once whenever the work area or the screen changes under it."""

import os
import unittest

from demo.desktop import BACKGROUND, BAR_HEIGHT, load_png, wait_for
from harness import (BAR_COLOUR, COLLAPSE_BUTTON, COLLAPSED_WIDTH, NAMEPLATE, RESOURCES, STORIES,
                     TITLE_PREFIX, Desktop, docked)

TASKBAR = 30  # pixels of a taskbar at the top or bottom
LEFT_TASKBAR = 60  # pixels of a taskbar on the left
TIMEOUT = 10  # seconds within which what the test waits for comes even on a busy machine
# Hold times long enough that no headline step comes while a test looks at the bar.
LONG_HOLDS = "[Settings]\r\nTopStoryHold=90\r\nAltHeadlines=90\r\n"


def resize_screen(d, width, height):
    """Gives the private X server's screen another size through RandR, as a desktop does when
    its resolution is changed or a laptop is docked: a mode of that size (added to the screen's
    one output when the server has none), then the output in that mode on a screen of that
    size. Xvfb takes any size up to the one it started with."""
    query = d.x(["xrandr", "-q"])
    output = next(line.split()[0] for line in query.splitlines() if " connected" in line)
    mode = f"{width}x{height}"
    if mode not in (line.split()[0] for line in query.splitlines() if line.startswith("   ")):
        d.x(["xrandr", "--newmode", mode, "60", str(width), str(width + 24), str(width + 160),
             str(width + 320), str(height), str(height + 3), str(height + 9),
             str(height + 38)])
        d.x(["xrandr", "--addmode", output, mode])
    d.x(["xrandr", "--output", output, "--mode", mode, "--fb", mode])
    wait_for(lambda: f"current {width} x {height}" in d.x(["xrandr", "-q"]), TIMEOUT,
             what=f"the screen at {mode}")


class Desktops(unittest.TestCase):
    """The bar beside taskbars."""

    def test_taskbar_on_the_left_at_start(self):
        # 1024 x 768 with a taskbar on the left.
        with Desktop(1024, 768, workarea=(LEFT_TASKBAR, 0, 1024 - LEFT_TASKBAR, 768)) as d:
            d.daytime.silent = True
            d.start_ticker()
            bar = d.bar_window()
            wait_for(lambda: d.geometry(bar) == docked(d.workarea), TIMEOUT,
                     what="the bar right of the taskbar")
            shot = d.wait_still((0, 768 - BAR_HEIGHT, 1024, BAR_HEIGHT))
            d.screenshot("desktop-taskbar-left.png")
            # Left of the bar the taskbar's place is empty; the name plate starts right of it.
            self.assertEqual(shot.colours(0, 0, LEFT_TASKBAR, BAR_HEIGHT), {BACKGROUND})
            plate = load_png(os.path.join(RESOURCES, "pictures", "nameplate.png"))
            x, y, w, h = NAMEPLATE
            self.assertEqual(shot.region(LEFT_TASKBAR + x, y, w, h), plate.region(0, 0, w, h))

    def test_the_bar_follows_the_taskbar_at_the_next_headline(self):
        # A bar that may not be moved is docked again at every headline step: the taskbar
        # moves from the bottom to the left, then to the top.
        with Desktop(1024, 768, workarea=(0, 0, 1024, 768 - TASKBAR)) as d:
            d.feed.serve(STORIES)
            d.start_ticker(settings="[Settings]\r\nMoveable=False\r\nTopStoryHold=2\r\n"
                                    "AltHeadlines=2\r\n")
            bar = d.bar_window()
            wait_for(lambda: d.geometry(bar) == docked(d.workarea), TIMEOUT,
                     what="the bar on the taskbar at the bottom")
            wait_for(lambda: d.title(bar).startswith(TITLE_PREFIX), TIMEOUT,
                     what="the first download")
            d.screenshot("desktop-taskbar-bottom.png")

            for place, workarea in (
                    ("right of a taskbar on the left",
                     (LEFT_TASKBAR, 0, 1024 - LEFT_TASKBAR, 768)),
                    ("on the screen's bottom edge below a taskbar at the top",
                     (0, TASKBAR, 1024, 768 - TASKBAR))):
                with self.subTest(bar=place):
                    d.set_workarea(*workarea)
                    wait_for(lambda: d.geometry(bar) == docked(workarea), TIMEOUT,
                             what=f"the bar {place}")
            d.screenshot("desktop-taskbar-top.png")

    def test_the_bar_follows_a_changing_desktop_at_once(self):
        # The bar may be moved (the default), so no headline step docks it again: each move
        # below is the ticker following the desktop, and comes long before the next step.
        with Desktop(1280, 1024, workarea=(0, 0, 1280, 1024 - TASKBAR)) as d:
            d.feed.serve(STORIES)
            d.start_ticker(settings=LONG_HOLDS)
            bar = d.bar_window()
            wait_for(lambda: d.geometry(bar) == docked(d.workarea), TIMEOUT,
                     what="the bar on the taskbar at the bottom")
            wait_for(lambda: d.title(bar).startswith(TITLE_PREFIX), TIMEOUT,
                     what="the first download")
            title = d.title(bar)
            for what, change, workarea in (
                    ("the taskbar grew", lambda: d.set_workarea(0, 0, 1280, 960),
                     (0, 0, 1280, 960)),
                    ("the taskbar went to the left",
                     lambda: d.set_workarea(LEFT_TASKBAR, 0, 1280 - LEFT_TASKBAR, 1024),
                     (LEFT_TASKBAR, 0, 1280 - LEFT_TASKBAR, 1024)),
                    # A panel keeps its place on a smaller screen; the screen bounds the area.
                    ("the screen became smaller", lambda: resize_screen(d, 1024, 768),
                     (LEFT_TASKBAR, 0, 1024 - LEFT_TASKBAR, 768)),
                    ("the panel followed the smaller screen",
                     lambda: d.set_workarea(0, 0, 1024, 768 - TASKBAR),
                     (0, 0, 1024, 768 - TASKBAR)),
                    ("the screen became larger again", lambda: resize_screen(d, 1280, 1024),
                     (0, 0, 1024, 768 - TASKBAR)),
                    ("the panel followed the larger screen",
                     lambda: d.set_workarea(0, 0, 1280, 1024 - TASKBAR),
                     (0, 0, 1280, 1024 - TASKBAR))):
                with self.subTest(what):
                    change()
                    wait_for(lambda: d.geometry(bar) == docked(workarea), TIMEOUT,
                             what=f"the bar docked on {workarea} after {what}")
                    self.assertEqual(d.title(bar), title, "no download, no headline step")
            shot = d.wait_still(docked(d.workarea))
            d.screenshot("desktop-followed.png")
            # The whole width: the headline band reaches the bar's right end.
            self.assertEqual(shot.at(1280 - 3, 3), BAR_COLOUR)

    def test_a_dragged_bar_keeps_its_place_until_no_screen_shows_it(self):
        with Desktop(1280, 1024, workarea=(0, 0, 1280, 1024 - TASKBAR)) as d:
            d.feed.serve(STORIES)
            d.start_ticker(settings=LONG_HOLDS)
            bar = d.bar_window()
            wait_for(lambda: d.geometry(bar) == docked(d.workarea), TIMEOUT,
                     what="the bar docked")
            x, y, w, h = d.geometry(bar)
            # Taken by its surface (right of the story's text) to the right and up.
            d.drag(x + 1000, y + 60, x + 1200, y - 40)
            left, top = x + 200, y - 100
            wait_for(lambda: d.geometry(bar) == (left, top, w, h), TIMEOUT,
                     what="the bar dragged")
            d.click(left + COLLAPSE_BUTTON[0], top + COLLAPSE_BUTTON[1])
            wait_for(lambda: d.geometry(bar)[2] == COLLAPSED_WIDTH, TIMEOUT,
                     what="the bar collapsed")

            # The work area changes. The bar stays where the user left it, and its expand
            # button widens it to the new work area's width: the ticker took in the change.
            d.set_workarea(0, 0, 1100, 960)

            def expanded_to_the_new_width():
                d.click(left + COLLAPSE_BUTTON[0], top + COLLAPSE_BUTTON[1])  # expand
                now = wait_for(lambda: (lambda g: g if g[2] != COLLAPSED_WIDTH else None)(
                    d.geometry(bar)), TIMEOUT, what="the bar expanded")
                if now[2] == 1100:
                    return now
                d.click(left + COLLAPSE_BUTTON[0], top + COLLAPSE_BUTTON[1])  # not yet: again
                wait_for(lambda: d.geometry(bar)[2] == COLLAPSED_WIDTH, TIMEOUT,
                         what="the bar collapsed")
                return None
            self.assertEqual(wait_for(expanded_to_the_new_width, TIMEOUT,
                                      what="the new width"), (left, top, 1100, h))

            # The screen shrinks and no longer shows the bar: it docks again.
            resize_screen(d, 1024, 768)
            wait_for(lambda: d.geometry(bar) == docked((0, 0, 1024, 768)), TIMEOUT,
                     what="the bar docked again on the smaller screen")
            d.screenshot("desktop-dragged-bar-docked-again.png", (0, 0, 1024, 768))

if __name__ == "__main__":
    unittest.main()
