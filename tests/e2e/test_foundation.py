"""The built ticker on a real X server: docking, its files, one copy only, closing."""

import os
import socket
import unittest

from demo import world
from demo.desktop import wait_for
from harness import (ALERT_FILE_SIZE, ALERT_WAV, BAR_COLOUR, CLOSE_BUTTON, DESCRIPTION_COLOUR,
                     Desktop, docked, snapshot)

DEFAULT_SETTINGS = (b"[Settings]\r\nStartup=True\r\nAltHeadlines=6\r\nTopStoryHold=12\r\n"
                    b"Moveable=True\r\nBreakingNewsSFX=True\r\n")
TIMEOUT = 10  # seconds within which what the test waits for comes even on a busy machine


class Foundation(unittest.TestCase):
    """Start-up, the program's files, one copy only, and closing."""

    def test_first_start_docks_the_bar_and_writes_its_files(self):
        with Desktop(1024, 768, workarea=(0, 0, 1024, 738)) as d:
            d.daytime.silent = True  # no download: only start-up is looked at here
            d.start_ticker()
            bar = d.bar_window()
            wait_for(lambda: d.geometry(bar) == docked(d.workarea), TIMEOUT,
                     what="the docked bar")
            _, y, _, h = docked(d.workarea)

            self.assertEqual(d.read_program_file("settings.ini"), DEFAULT_SETTINGS)
            autostart = os.path.join(d.home, ".config", "autostart", "vornic-ticker.desktop")
            with open(autostart) as f:
                entry = f.read()
            self.assertIn(f'Exec="{d.program_file("vornic-ticker")}"', entry)
            with open(ALERT_WAV, "rb") as f:
                self.assertEqual(d.read_program_file("breakingnewssfx.wav"), f.read())
            self.assertEqual(len(d.read_program_file("breakingnewssfx.wav")), ALERT_FILE_SIZE)

            shot = d.screenshot("foundation-bar.png")
            self.assertEqual(shot.at(600, y + 10), BAR_COLOUR, "headline band")
            self.assertEqual(shot.at(600, y + h - 5), DESCRIPTION_COLOUR, "description band")

            # A second copy ends at once, shows no window and touches no file.
            before = (snapshot(d.program), snapshot(d.home))
            self.assertEqual(d.second_copy(TIMEOUT), [], "the second copy's windows")
            self.assertEqual((snapshot(d.program), snapshot(d.home)), before)

            # Closing as the system does ends the program and takes the alert file away.
            d.close_window(bar)
            d.ticker.wait(TIMEOUT)
            self.assertFalse(os.path.exists(d.program_file("breakingnewssfx.wav")))
            self.assertTrue(os.path.exists(d.program_file("settings.ini")))

    def test_the_close_button_ends_the_program(self):
        with Desktop(1280, 1024) as d:
            d.daytime.silent = True
            d.start_ticker()
            bar = d.bar_window()
            x, y, _, _ = wait_for(lambda: d.geometry(bar), TIMEOUT)
            d.click(x + CLOSE_BUTTON[0], y + CLOSE_BUTTON[1])
            d.ticker.wait(TIMEOUT)
            self.assertFalse(os.path.exists(d.program_file("breakingnewssfx.wav")))

    def test_a_port_that_another_program_holds_stops_the_test_and_is_named(self):
        # The end-to-end build asks fixed ports: a test must not go on against another
        # program's server, nor wait for a server that cannot start.
        for variable in ("TICKER_E2E_NEWS_PORT", "TICKER_E2E_TIME_PORT"):
            with self.subTest(port=variable):
                port = int(os.environ[variable])
                with socket.socket() as holder:
                    # Past the connections of earlier tests that the system still keeps.
                    holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                    holder.bind(("127.0.0.1", port))
                    holder.listen()
                    with self.assertRaisesRegex(world.PortTaken,
                                                rf"port {port}: .* -D{variable}=PORT"):
                        with Desktop(640, 480):
                            self.fail("the desktop started with a port taken")


if __name__ == "__main__":
    unittest.main()
