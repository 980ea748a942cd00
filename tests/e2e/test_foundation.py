"""The built ticker on a real X server: docking, its files, one copy only, closing."""

import os
import time
import unittest

from demo.desktop import BAR_HEIGHT, wait_for
from harness import Desktop, snapshot

RESOURCE_WAV = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "sounds",
                            "breakingnews.wav")
DEFAULT_SETTINGS = (b"[Settings]\r\nStartup=True\r\nAltHeadlines=6\r\nTopStoryHold=12\r\n"
                    b"Moveable=True\r\nBreakingNewsSFX=True\r\n")


class Foundation(unittest.TestCase):
    """Start-up, the program's files, one copy only, and closing."""

    def test_first_start_docks_the_bar_and_writes_its_files(self):
        with Desktop(1024, 768, workarea=(0, 0, 1024, 738)) as d:
            d.daytime.silent = True  # no download: only start-up is looked at here
            d.start_ticker()
            bar = d.bar_window()
            wait_for(lambda: d.geometry(bar) == (0, 738 - BAR_HEIGHT, 1024, BAR_HEIGHT), 10,
                     what="the docked bar")

            self.assertEqual(d.read_program_file("settings.ini"), DEFAULT_SETTINGS)
            autostart = os.path.join(d.home, ".config", "autostart", "vornic-ticker.desktop")
            with open(autostart) as f:
                entry = f.read()
            self.assertIn(f'Exec="{d.program_file("vornic-ticker")}"', entry)
            with open(RESOURCE_WAV, "rb") as f:
                self.assertEqual(d.read_program_file("breakingnewssfx.wav"), f.read())
            self.assertEqual(len(d.read_program_file("breakingnewssfx.wav")), 802840)

            shot = d.screenshot("foundation-bar.png")
            self.assertEqual(shot.at(600, 738 - BAR_HEIGHT + 10), (15, 32, 63), "headline band")
            self.assertEqual(shot.at(600, 738 - 5), (20, 56, 104), "description band")

            # A second copy ends at once, shows no window and touches no file.
            before = (snapshot(d.program), snapshot(d.home))
            start = time.monotonic()
            second = d.start_ticker()
            second.wait(5)
            self.assertLess(time.monotonic() - start, 1.0)
            self.assertEqual(d.windows(second.pid), [])
            self.assertEqual((snapshot(d.program), snapshot(d.home)), before)

            # Closing as the system does ends the program and takes the alert file away.
            d.close_window(bar)
            d.ticker.wait(10)
            self.assertFalse(os.path.exists(d.program_file("breakingnewssfx.wav")))
            self.assertTrue(os.path.exists(d.program_file("settings.ini")))

    def test_the_close_button_ends_the_program(self):
        with Desktop(1280, 1024) as d:
            d.daytime.silent = True
            d.start_ticker()
            bar = d.bar_window()
            x, y, _, _ = wait_for(lambda: d.geometry(bar), 10)
            d.click(x + 34, y + 4)
            d.ticker.wait(10)
            self.assertFalse(os.path.exists(d.program_file("breakingnewssfx.wav")))


if __name__ == "__main__":
    unittest.main()
