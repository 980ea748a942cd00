"""The bar on desktops with a taskbar: docked on the work area's bottom edge, across its
width, at start and again at each headline step when the taskbar moves."""

import os
import unittest

from demo.desktop import BACKGROUND, BAR_HEIGHT, load_png, wait_for
from harness import RESOURCES, STORIES, Desktop


class Desktops(unittest.TestCase):
    """The bar beside taskbars."""

    def test_taskbar_on_the_left_at_start(self):
        # 1024 x 768 with a 60 pixel taskbar on the left.
        with Desktop(1024, 768, workarea=(60, 0, 964, 768)) as d:
            d.daytime.silent = True
            d.start_ticker()
            bar = d.bar_window()
            wait_for(lambda: d.geometry(bar) == (60, 768 - BAR_HEIGHT, 964, BAR_HEIGHT), 10,
                     what="the bar right of the taskbar")
            shot = d.wait_still((0, 768 - BAR_HEIGHT, 1024, BAR_HEIGHT))
            d.screenshot("desktop-taskbar-left.png")
            # Left of the bar the taskbar's place is empty; the name plate starts at x = 60.
            self.assertEqual(shot.colours(0, 0, 60, BAR_HEIGHT), {BACKGROUND})
            plate = load_png(os.path.join(RESOURCES, "pictures", "nameplate.png"))
            self.assertEqual(shot.region(60, 45, 65, 22), plate.region(0, 0, 65, 22))

    def test_the_bar_follows_the_taskbar_at_the_next_headline(self):
        # A bar that may not be moved is docked again at every headline step: the taskbar
        # moves from the bottom to the left, then to the top.
        with Desktop(1024, 768, workarea=(0, 0, 1024, 738)) as d:
            d.feed.serve(STORIES)
            d.start_ticker(settings="[Settings]\r\nMoveable=False\r\nTopStoryHold=2\r\n"
                                    "AltHeadlines=2\r\n")
            bar = d.bar_window()
            wait_for(lambda: d.geometry(bar) == (0, 671, 1024, BAR_HEIGHT), 10,
                     what="the bar on the 30 pixel taskbar")
            wait_for(lambda: d.title(bar).startswith("Vornic News"), 5, what="the first download")
            d.screenshot("desktop-taskbar-bottom.png")

            d.set_workarea(60, 0, 964, 768)
            wait_for(lambda: d.geometry(bar) == (60, 701, 964, BAR_HEIGHT), 5,
                     what="the bar right of the taskbar")
            d.set_workarea(0, 30, 1024, 738)
            wait_for(lambda: d.geometry(bar) == (0, 701, 1024, BAR_HEIGHT), 5,
                     what="the bar on the screen's bottom edge below a taskbar at the top")
            d.screenshot("desktop-taskbar-top.png")


if __name__ == "__main__":
    unittest.main()
