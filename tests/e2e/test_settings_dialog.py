"""The settings dialog on a real X server: opened from the logo, typed into, saved, closed."""

import os
import time
import unittest

from demo.desktop import BAR_HEIGHT, WHITE, wait_for
from harness import ALERT_WAV, BAR_COLOUR, LOGO, TIME_SLACK, TITLE_PREFIX, Desktop

DIALOG_SIZE = (282, 170)
TIMEOUT = 10  # seconds within which what the test waits for comes even on a busy machine

# Places inside the dialog, in pixels from its top-left corner.
CHK_STARTUP = (222, 14)
TXT_ALT = (228, 38)
TXT_HOLD = (228, 63)
CHK_MOVEABLE = (222, 89)
CHK_SFX = (222, 114)
CMD_OK = (141, 135)


def settings_ini(startup, alt, hold, moveable, sfx):
    """The bytes of settings.ini as the ticker writes it."""
    words = {True: "True", False: "False"}
    return (f"[Settings]\r\nStartup={words[startup]}\r\nAltHeadlines={alt}\r\n"
            f"TopStoryHold={hold}\r\nMoveable={words[moveable]}\r\n"
            f"BreakingNewsSFX={words[sfx]}\r\n").encode("latin-1")


STORIES = [(f"Story number {i}", f"http://news.vornic.test/{i}", f"Description {i}")
           for i in range(1, 6)]


class SettingsDialog(unittest.TestCase):
    """The settings dialog, opened from the bar's logo."""

    def start(self, d, settings=None):
        d.feed.serve(STORIES)
        d.start_ticker(settings)
        bar = d.bar_window()
        wait_for(lambda: d.geometry(bar)[1] == d.height - BAR_HEIGHT, TIMEOUT,
                 what="the docked bar")
        return bar

    def open_dialog(self, d, bar):
        """Presses the settings logo; returns the dialog's window and its geometry."""
        x, y, _, _ = d.geometry(bar)
        d.click(x + LOGO[0], y + LOGO[1])
        dialog = wait_for(lambda: self.other_window(d, {bar}), TIMEOUT,
                          what="the settings dialog")
        self.assertEqual(d.title(dialog), "Settings")
        return dialog, d.geometry(dialog)

    @staticmethod
    def other_window(d, known):
        return next((w for w in d.windows() if w not in known), None)

    @staticmethod
    def at(geometry, place):
        return geometry[0] + place[0], geometry[1] + place[1]

    def retype(self, d, geometry, box, text):
        """Clicks into a time box, empties it by the keyboard and types `text`."""
        d.click(*self.at(geometry, box))
        d.x(["xdotool", "key", "End", "BackSpace", "BackSpace"])
        d.x(["xdotool", "type", "--delay", "20", text])

    def headline_steps(self, d, bar, count, timeout):
        """The times at which the headline band starts to change, `count` of them: each
        headline step puts a new headline under a cover that the wipe then moves away."""
        x, y, w, _ = d.geometry(bar)
        band = (x + 70, y + 4, min(400, w - 70), 36)
        steps = []
        last, last_change = d.pixels(*band), time.monotonic()
        deadline = time.monotonic() + timeout
        while len(steps) < count:
            now = time.monotonic()
            self.assertLess(now, deadline, f"only {len(steps)} headline steps seen")
            pixels = d.pixels(*band)
            if pixels != last:
                if now - last_change > 0.5:  # the wipe of one step lasts well under that
                    steps.append(now)
                last, last_change = pixels, now
            time.sleep(0.01)
        return steps

    def test_the_logo_opens_the_dialog_and_ok_saves_and_applies_the_settings(self):
        with Desktop(1280, 1024) as d:
            bar = self.start(d)
            wait_for(lambda: d.title(bar).startswith(TITLE_PREFIX), 2 * TIMEOUT,
                     what="the first download")
            autostart = os.path.join(d.home, ".config", "autostart", "vornic-ticker.desktop")
            self.assertTrue(os.path.exists(autostart))

            dialog, geometry = self.open_dialog(d, bar)
            width, height = DIALOG_SIZE
            self.assertEqual(geometry, ((1280 - width) // 2, (1024 - height) // 2) + DIALOG_SIZE,
                             "in the middle of the screen")
            stacking = d.stacking()
            self.assertGreater(stacking.index(dialog), stacking.index(bar), "above the bar")
            self.assertIn("_NET_WM_STATE_ABOVE", d.x(["xprop", "-id", str(dialog),
                                                       "_NET_WM_STATE"]))

            shot = d.screenshot("settings-dialog.png")
            left, top = geometry[0], geometry[1]
            self.assertEqual(shot.at(left + 150, top + 90), BAR_COLOUR, "the dialog's background")
            self.assertEqual(shot.at(left + 217, top + 32), WHITE, "a time box")
            self.assertGreater(shot.count(WHITE, left + 12, top + 30, 160, 16), 40,
                               "the white text of a label")
            self.assertEqual(shot.count(BAR_COLOUR, left + 115, top + 127, 52, 17), 0, "OK")

            # Letters and signs are discarded, a third digit refused ("04" then "5").
            self.retype(d, geometry, TXT_ALT, "a2-")
            self.retype(d, geometry, TXT_HOLD, "x04 5")
            d.click(*self.at(geometry, CHK_STARTUP))
            d.click(*self.at(geometry, CHK_MOVEABLE))
            d.click(*self.at(geometry, CMD_OK))
            wait_for(lambda: dialog not in d.windows(), TIMEOUT, what="the dialog to close")
            self.assertEqual(d.read_program_file("settings.ini"),
                             settings_ini(False, 2, 4, False, True))
            self.assertFalse(os.path.exists(autostart), "log-on start removed")

            # The next step still runs on the old time (at most 12 s); it sets the new ones
            # for the steps after it: 4 s after the top story, 2 s after each of the other
            # four. The rotation's place is not known here, so the holds are compared sorted.
            steps = self.headline_steps(d, bar, 6, 12 + 12 + 4 * TIME_SLACK + TIMEOUT)
            holds = sorted(b - a for a, b in zip(steps, steps[1:]))
            expected = [2] * 4 + [4]  # AltHeadlines after four items, TopStoryHold after one
            seen = f"holds {[round(hold, 1) for hold in holds]}, expected {expected} in some order"
            for number, (hold, want) in enumerate(zip(holds, expected), 1):
                with self.subTest(shortest=number):
                    self.assertLess(abs(hold - want), TIME_SLACK, seen)
            # The steps keep to the heartbeat: a late one does not make the next late.
            self.assertLess(abs(sum(holds) - sum(expected)), TIME_SLACK, seen)

    def test_ticking_the_sound_box_and_alt_o_write_the_alert_file(self):
        with Desktop(1024, 768) as d:
            d.daytime.silent = True  # no download needed
            bar = self.start(d, settings_ini(True, 6, 12, True, False).decode("latin-1"))
            self.assertFalse(os.path.exists(d.program_file("breakingnewssfx.wav")))

            dialog, geometry = self.open_dialog(d, bar)
            d.click(*self.at(geometry, CHK_SFX))
            d.x(["xdotool", "key", "alt+o"])  # OK's mnemonic
            wait_for(lambda: dialog not in d.windows(), TIMEOUT, what="the dialog to close")
            with open(ALERT_WAV, "rb") as f:
                self.assertEqual(d.read_program_file("breakingnewssfx.wav"), f.read())
            self.assertEqual(d.read_program_file("settings.ini"),
                             settings_ini(True, 6, 12, True, True))

    def test_ok_writes_through_a_symbolic_link_and_keeps_it(self):
        with Desktop(1024, 768) as d:
            d.daytime.silent = True  # no download needed
            kept = os.path.join(d.root, "kept-settings.ini")
            with open(kept, "wb") as f:
                f.write(settings_ini(True, 6, 12, True, False))
            os.symlink(kept, d.program_file("settings.ini"))
            bar = self.start(d)
            dialog, geometry = self.open_dialog(d, bar)
            self.retype(d, geometry, TXT_ALT, "3")
            d.x(["xdotool", "key", "alt+o"])  # OK's mnemonic
            wait_for(lambda: dialog not in d.windows(), TIMEOUT, what="the dialog to close")
            self.assertTrue(os.path.islink(d.program_file("settings.ini")), "the link stays")
            with open(kept, "rb") as f:
                self.assertEqual(f.read(), settings_ini(True, 3, 12, True, False))

    def test_the_warning_sits_in_front_and_the_close_box_stores_nothing(self):
        with Desktop(1024, 768) as d:
            d.daytime.silent = True
            written = settings_ini(True, 6, 12, True, True)
            bar = self.start(d, written.decode("latin-1"))
            dialog, geometry = self.open_dialog(d, bar)
            as_loaded = d.pixels(*geometry)

            self.retype(d, geometry, TXT_ALT, "9")
            self.retype(d, geometry, TXT_HOLD, "5")
            d.click(*self.at(geometry, CHK_SFX))
            d.click(*self.at(geometry, CMD_OK))
            box = wait_for(lambda: self.other_window(d, {bar, dialog}), TIMEOUT,
                           what="the warning")
            self.assertEqual(d.title(box), "Settings")
            self.assertIn(hex(dialog), d.x(["xprop", "-id", str(box), "WM_TRANSIENT_FOR"]))
            stacking = d.stacking()
            self.assertGreater(stacking.index(box), stacking.index(dialog), "in front of it")
            d.x(["xdotool", "key", "Return"])
            wait_for(lambda: box not in d.windows(), TIMEOUT, what="the warning to close")
            self.assertIn(dialog, d.windows(), "a refused OK leaves the dialog open")
            self.assertEqual(d.read_program_file("settings.ini"), written)

            d.close_window(dialog)
            wait_for(lambda: dialog not in d.windows(), TIMEOUT, what="the dialog to close")
            self.assertEqual(d.read_program_file("settings.ini"), written)
            self.assertEqual(d.windows(), [bar])

            # Opened again, the dialog loads the file again: it looks as it first did.
            _, geometry_again = self.open_dialog(d, bar)
            self.assertEqual(geometry_again, geometry)
            wait_for(lambda: d.pixels(*geometry) == as_loaded, TIMEOUT,
                     what="the dialog as loaded")


if __name__ == "__main__":
    unittest.main()
