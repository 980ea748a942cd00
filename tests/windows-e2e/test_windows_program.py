"""The Windows program under Wine, against the demo world's feed and Daytime servers: the bar
docked on the work area, headlines turning, the hidden key's breaking news with its alert on
the sound server, links handed to the shell, the settings dialog writing settings.ini and the
Run value, and the close button ending the program."""

import array
import os
import time
import unittest

import harness
from demo.desktop import BAR_HEIGHT, BarWatcher, loud_seconds, wait_for
from demo.wine import RUN_KEY, RUN_VALUE, windows_path
from wine_harness import Desktop

TIMEOUT = 20  # seconds within which what a test waits for comes, even on a busy machine
SCREEN = (1280, 1024)
WORKAREA = (0, 0, 1280, 994)  # a taskbar 30 pixels high along the bottom

# Places inside the settings dialog's window, in pixels from its top-left corner.
CHK_STARTUP = (222, 14)
TXT_ALT = (228, 38)
CMD_OK = (141, 135)
DIALOG_SIZE = (282, 170)


def settings_ini(startup=False, alt=2, hold=3, moveable=False, sfx=True):
    """settings.ini as the ticker writes it; short times, so that headlines turn quickly."""
    words = {True: "True", False: "False"}
    return (f"[Settings]\r\nStartup={words[startup]}\r\nAltHeadlines={alt}\r\n"
            f"TopStoryHold={hold}\r\nMoveable={words[moveable]}\r\n"
            f"BreakingNewsSFX={words[sfx]}\r\n")


class WindowsProgram(unittest.TestCase):
    """The Windows build of the ticker as a user meets it, run under Wine."""

    def start(self, d, **settings):
        """Starts the ticker on `d` with `settings`; returns its bar's window once it is
        docked and shows the first download's news."""
        d.feed.serve(harness.STORIES)
        d.start_ticker(settings_ini(**settings))
        bar = d.bar_window(timeout=TIMEOUT)
        wait_for(lambda: d.geometry(bar) == harness.docked(d.workarea), TIMEOUT,
                 what=f"the bar docked at {harness.docked(d.workarea)}")
        wait_for(lambda: d.title(bar).startswith(harness.TITLE_PREFIX), TIMEOUT,
                 what="the first download's title")
        return bar

    def test_bar_docks_on_the_work_area_shows_its_pictures_and_turns_headlines(self):
        with Desktop(*SCREEN, workarea=WORKAREA) as d:
            bar = self.start(d)
            x, y, w, h = d.geometry(bar)
            self.assertEqual((x, y, w, h), (0, 994 - BAR_HEIGHT, 1280, BAR_HEIGHT))
            self.assertEqual(d.title(bar), harness.TITLE_PREFIX + harness.STORIES[0][0])

            watcher = BarWatcher(d, (x, y, w, h))
            shots = []
            for _ in range(3):
                shots.append(watcher.wait_settled(TIMEOUT, what=f"headline {len(shots) + 1}"))
            d.screenshot("windows-bar.png", (x, y, w, h))
            self.assertEqual(len({s.pixels for s in shots}), 3, "three different headlines")
            for n, shot in enumerate(shots):
                with self.subTest(headline=n + 1):
                    self.assertFalse(BarWatcher.breaking(shot))
                    # The pictures come from the same drawings as the Linux program's.
                    self.assertEqual(shot.region(0, 0, harness.LOGO_COLUMN, harness.LOGO_ROWS),
                                     harness.logo_with_buttons())
                    self.assertEqual(shot.region(*harness.NAMEPLATE), harness.nameplate())
                    self.assertEqual(shot.at(w - 3, 3), harness.BAR_COLOUR)
                    self.assertEqual(shot.at(w - 3, h - 3), harness.DESCRIPTION_COLOUR)
                    # White text in the headline band.
                    self.assertIn((255, 255, 255), shot.colours(70, 8, 300, 30))

    def test_hidden_key_brings_breaking_news_with_the_alert_on_the_speakers(self):
        with Desktop(*SCREEN) as d:
            bar = self.start(d, sfx=True)
            x, y, w, h = d.geometry(bar)
            self.assertEqual(os.path.getsize(d.program_file("breakingnewssfx.wav")),
                             harness.ALERT_FILE_SIZE)
            watcher = BarWatcher(d, (x, y, w, h))
            watcher.wait_settled(TIMEOUT, what="a headline")
            recording = d.record()
            d.focus(bar)
            pressed = time.monotonic()
            d.key("shift+ctrl+alt+F1")
            banner = wait_for(lambda: (lambda s: s if s and BarWatcher.breaking(s) else None)(
                watcher.poll()), TIMEOUT, what="breaking news")
            d.screenshot("windows-bar-breaking-news.png", (x, y, w, h))
            self.assertTrue(BarWatcher.breaking(banner))
            # The alert lasts 4.5 s; Wine's sound reaches the sink, not always sample for sample.
            wait_for(lambda: loud_seconds(recording_so_far(recording)) >= 3.0, TIMEOUT,
                     interval=0.5, what="the alert on the speakers")
            samples = recording.stop()
            span = harness.sound_span(samples, threshold=500)
            self.assertIsNotNone(span)
            started = recording.started + span[0]
            self.assertGreater(started, pressed - harness.TIME_SLACK,
                               "the alert sounded after the key, not before")

    def test_clicks_hand_the_story_and_the_home_page_to_the_shell(self):
        with Desktop(*SCREEN) as d:
            bar = self.start(d, alt=30, hold=30)
            x, y, _, _ = d.geometry(bar)
            BarWatcher(d, d.geometry(bar)).wait_settled(TIMEOUT, what="the first headline")
            cases = [
                ("the headline", harness.HEADLINE, harness.STORIES[0][1]),
                ("the name plate", harness.NAMEPLATE_POINT, "http://www.vornic.test/"),
            ]
            for n, (name, point, link) in enumerate(cases):
                with self.subTest(name):
                    d.click(x + point[0], y + point[1])
                    opened = wait_for(lambda: d.opened_links()[n:], TIMEOUT,
                                      what=f"a link from {name}")
                    self.assertEqual(opened, [link])

    def test_settings_dialog_saves_the_file_and_the_run_value(self):
        with Desktop(*SCREEN) as d:
            d.reg(["delete", RUN_KEY, "/v", RUN_VALUE, "/f"], check=False)
            bar = self.start(d, startup=False, alt=6, hold=12)
            x, y, _, _ = d.geometry(bar)
            exe = windows_path(d.program_file("vornic-ticker.exe"))
            for step, startup in (("tick Launch on Startup", True),
                                  ("clear Launch on Startup", False)):
                with self.subTest(step):
                    d.click(x + harness.LOGO[0], y + harness.LOGO[1])
                    dialog = d.wait_window(exclude={bar}, timeout=TIMEOUT,
                                           what="the settings dialog")
                    self.assertEqual(d.title(dialog), "Settings")
                    dx, dy, dw, dh = wait_for(lambda: (lambda g: g if g[2] > 1 else None)(
                        d.geometry(dialog)), TIMEOUT, what="the dialog's size")
                    self.assertEqual((dw, dh), DIALOG_SIZE)
                    # Centred on the screen (its title bar, which a window manager would
                    # draw, puts the inside a little below the middle).
                    self.assertLess(abs(dx + dw / 2 - d.width / 2), 4)
                    self.assertLess(abs(dy + dh / 2 - d.height / 2), 30)
                    if step.startswith("tick"):
                        d.wait_still((dx, dy, dw, dh))
                        d.screenshot("windows-settings-dialog.png", (dx, dy, dw, dh))
                        # A letter typed into a time box is refused, a digit taken.
                        d.click(dx + TXT_ALT[0], dy + TXT_ALT[1])
                        d.x(["xdotool", "key", "End", "BackSpace", "BackSpace"])
                        d.x(["xdotool", "type", "--delay", "30", "a5"])
                    d.click(dx + CHK_STARTUP[0], dy + CHK_STARTUP[1])
                    d.click(dx + CMD_OK[0], dy + CMD_OK[1])
                    wait_for(lambda: dialog not in d.windows(), TIMEOUT,
                             what="the dialog to close")
                    ini = d.read_program_file("settings.ini").decode("latin-1")
                    self.assertEqual(ini, settings_ini(startup=startup, alt=5, hold=12,
                                                       sfx=True))
                    # The executable's full path; quoted, as the system's own entries quote
                    # a path that may hold spaces, or not.
                    value = d.reg_value(RUN_KEY, RUN_VALUE)
                    if startup:
                        self.assertIn(value, (exe, f'"{exe}"'))
                    else:
                        self.assertIsNone(value)

    def test_close_button_ends_the_program_and_removes_the_alert_copy(self):
        with Desktop(*SCREEN) as d:
            bar = self.start(d, sfx=True)
            x, y, _, _ = d.geometry(bar)
            self.assertTrue(os.path.exists(d.program_file("breakingnewssfx.wav")))
            d.click(x + harness.CLOSE_BUTTON[0], y + harness.CLOSE_BUTTON[1])
            d.ticker.wait(TIMEOUT)
            self.assertFalse(os.path.exists(d.program_file("breakingnewssfx.wav")))
            self.assertTrue(os.path.exists(d.program_file("settings.ini")))


def recording_so_far(recording):
    """The samples a running `recording` has written so far."""
    recording.file.flush()
    with open(recording.path, "rb") as f:
        data = f.read()
    samples = array.array("h")
    samples.frombytes(data[: len(data) // 4 * 4])
    return samples


if __name__ == "__main__":
    unittest.main()
