"""The bar on desktops with a taskbar: docked on the work area's bottom edge, across its
width, at start and again at each headline step when the taskbar moves."""

import os
import unittest

from demo.desktop import BACKGROUND, BAR_HEIGHT, load_png, wait_for
from harness import NAMEPLATE, RESOURCES, STORIES, TITLE_PREFIX, Desktop, docked

TASKBAR = 30  # pixels of a taskbar at the top or bottom
LEFT_TASKBAR = 60  # pixels of a taskbar on the left
TIMEOUT = 10  # seconds within which what the test waits for comes even on a busy machine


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


if __name__ == "__main__":
    unittest.main()
