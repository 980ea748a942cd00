"""The bar on a real X server: its pictures and bands, the window buttons, dragging with
its snaps, a bar that may not be moved, and the pointers and tool-tips over it."""

import os
import time
import unittest

from demo.desktop import BACKGROUND, WHITE, Recording, wait_for, wav_samples
from harness import (ALERT_WAV, BANDS_LEFT, BAR_COLOUR, CLOSE_BUTTON, COLLAPSE_BUTTON,
                     COLLAPSED_WIDTH, DESCRIPTION_COLOUR, HEADLINE, HEADLINE_BAND, LOGO,
                     LOGO_COLUMN, LOGO_ROWS, MINIMISE_BUTTON, NAMEPLATE, NAMEPLATE_POINT,
                     QUERIES_BEFORE_SECOND_DOWNLOAD, SECOND_DOWNLOAD, STORIES, TITLE_PREFIX,
                     Desktop, docked, hand_pointer, logo_with_buttons, nameplate,
                     queries_before, sound_span)

SURFACE = (30, 20)  # a point on the bar's bare surface, from its top-right corner
TIMEOUT = 10  # seconds within which what the test waits for comes even on a busy machine


def image_plugins(pid):
    """The image plug-ins (Qt's imageformats folder) that the process has loaded."""
    with open(f"/proc/{pid}/maps") as f:
        return sorted({line.split()[-1] for line in f if "/imageformats/" in line})


def text_pixels(shot, x, y, w, h, band):
    """How many pixels of a band's rectangle are neither the band's colour nor a blend
    that stays close to it: the drawn text."""
    return sum(1 for yy in range(y, y + h) for xx in range(x, x + w)
               if sum(abs(a - b) for a, b in zip(shot.at(xx, yy), band)) > 120)


class BarLooks(unittest.TestCase):
    """The bar's pictures, bands and texts, pixel for pixel where they are fixed."""

    def check_bar(self, width, height):
        with Desktop(width, height) as d:
            d.feed.serve(STORIES)
            d.start_ticker()
            bar = d.bar_window()
            wait_for(lambda: d.geometry(bar) == docked(d.workarea), TIMEOUT,
                     what="the docked bar")
            wait_for(lambda: d.title(bar).startswith(TITLE_PREFIX), TIMEOUT,
                     what="the first download")
            x, y, w, h = docked(d.workarea)
            d.wait_still((x, y, w, h))
            shot = d.screenshot(f"bar-{width}.png", region=(x, y, w, h))

            # The logo column: logo and buttons, then the name plate under them.
            self.assertEqual(shot.region(0, 0, LOGO_COLUMN, LOGO_ROWS), logo_with_buttons(),
                             "logo")
            self.assertEqual(shot.region(*NAMEPLATE), nameplate(), "name plate")

            # The headline band from x = 65 to the right edge on its 46 rows, the description
            # band below it; their first and last rows hold no text.
            for band, row, colour in (("headline", 0, BAR_COLOUR),
                                      ("headline", 1, BAR_COLOUR),
                                      ("headline", HEADLINE_BAND - 1, BAR_COLOUR),
                                      ("description", HEADLINE_BAND, DESCRIPTION_COLOUR),
                                      ("description", h - 1, DESCRIPTION_COLOUR)):
                with self.subTest(band=band, row=row):
                    self.assertEqual(shot.colours(BANDS_LEFT, row, w - BANDS_LEFT, 1), {colour})
            # Left of the texts and right of them, every row is band.
            for side, left in (("left", BANDS_LEFT), ("right", w - 4)):
                with self.subTest(side=side):
                    self.assertEqual(shot.colours(left, 0, 4, HEADLINE_BAND), {BAR_COLOUR})
                    self.assertEqual(shot.colours(left, HEADLINE_BAND, 4, h - HEADLINE_BAND),
                                     {DESCRIPTION_COLOUR})
            # Both bands carry their text.
            self.assertGreater(text_pixels(shot, 69, 0, 300, HEADLINE_BAND, BAR_COLOUR), 200)
            self.assertGreater(text_pixels(shot, 70, HEADLINE_BAND, 300, h - HEADLINE_BAND,
                                           DESCRIPTION_COLOUR), 100)
            # The pictures are read as the PNG files they are: no image plug-in is asked.
            self.assertEqual(image_plugins(d.ticker.pid), [])

    def test_the_bar_at_1280_pixels(self):
        self.check_bar(1280, 1024)

    def test_the_bar_at_1920_pixels(self):
        self.check_bar(1920, 1080)


class WindowButtons(unittest.TestCase):
    """The collapse, expand and minimise buttons."""

    def test_collapse_and_expand(self):
        with Desktop(1280, 1024) as d:
            d.feed.serve(STORIES)
            d.start_ticker()
            bar = d.bar_window()
            wait_for(lambda: d.geometry(bar) == docked(d.workarea), TIMEOUT,
                     what="the docked bar")
            x, y, w, h = docked(d.workarea)

            d.click(x + COLLAPSE_BUTTON[0], y + COLLAPSE_BUTTON[1])
            d.move_pointer_away()
            wait_for(lambda: d.geometry(bar) == (x, y, COLLAPSED_WIDTH, h), TIMEOUT,
                     what="the collapsed bar")
            column = d.wait_still((x, y, COLLAPSED_WIDTH, h))
            d.screenshot("bar-collapsed.png", region=(x, y, 200, h))
            self.assertEqual(column.region(0, 0, LOGO_COLUMN, LOGO_ROWS),
                             logo_with_buttons("expand"))
            self.assertEqual(column.region(*NAMEPLATE), nameplate())
            # Beyond the logo column there is no bar any more, only the desktop's background.
            beside = d.grab(x + COLLAPSED_WIDTH, y, w - COLLAPSED_WIDTH, h)
            self.assertEqual(beside.colours(0, 0, beside.width, h), {BACKGROUND})

            d.click(x + COLLAPSE_BUTTON[0], y + COLLAPSE_BUTTON[1])
            d.move_pointer_away()
            wait_for(lambda: d.geometry(bar) == (x, y, w, h), TIMEOUT, what="the expanded bar")
            shot = d.wait_still((x, y, w, h))
            self.assertEqual(shot.region(0, 0, LOGO_COLUMN, LOGO_ROWS),
                             logo_with_buttons("collapse"))
            self.assertEqual(shot.colours(w - 4, 0, 4, HEADLINE_BAND), {BAR_COLOUR})

    def test_minimise_and_a_breaking_story_brings_the_bar_back_without_a_sound(self):
        # Only a window manager minimises a window on X: openbox does it here, and the
        # bar's WM_STATE, _NET_WM_STATE and map state show it. The alert is off.
        with Desktop(1280, 1024) as d:
            d.start_window_manager()
            d.feed.serve(STORIES)
            d.start_ticker(settings="[Settings]\r\nBreakingNewsSFX=False\r\n")
            bar = d.bar_window()
            wait_for(lambda: d.geometry(bar) == docked(d.workarea), TIMEOUT,
                     what="the docked bar")
            wait_for(lambda: d.title(bar).startswith(TITLE_PREFIX), TIMEOUT,
                     what="the first download")
            wait_for(lambda: d.wm_state(bar) == "Normal", TIMEOUT, what="a managed bar")
            x, y, w, h = docked(d.workarea)
            self.assertFalse(os.path.exists(d.program_file("breakingnewssfx.wav")))

            # Collapsed first: the breaking story expands it too.
            d.click(x + COLLAPSE_BUTTON[0], y + COLLAPSE_BUTTON[1])
            wait_for(lambda: d.geometry(bar)[2] == COLLAPSED_WIDTH, TIMEOUT,
                     what="the collapsed bar")
            d.click(x + MINIMISE_BUTTON[0], y + MINIMISE_BUTTON[1])
            d.move_pointer_away()
            wait_for(lambda: d.wm_state(bar) == "Iconic", TIMEOUT, what="the minimised bar")
            self.assertIn("_NET_WM_STATE_HIDDEN", d.net_wm_state(bar))
            self.assertEqual(d.map_state(bar), "IsUnMapped")
            self.assertEqual(d.windows(), [])
            self.assertEqual(d.grab(x, y, 200, h).colours(0, 0, 200, h), {BACKGROUND},
                             "nothing of the bar on the screen")

            # A new top story at the download of count 31 is breaking news: the bar comes
            # back, at its full width, with the banner on a white band, and stays silent.
            new_story = ("Dam spillway opened as the river rises",
                         "http://news.vornic.test/story/2001",
                         "Residents below the dam are asked to move to higher ground.")
            d.feed.serve([new_story] + STORIES[:4])
            # The output is open only while the alert sounds: the one opened at start-up to
            # see that there is sound goes within a moment.
            wait_for(lambda: d.sink_inputs() == [], TIMEOUT,
                     what="no sound stream while nothing sounds")
            recording = d.record()
            wait_for(lambda: d.wm_state(bar) == "Normal", SECOND_DOWNLOAD + 2 * TIMEOUT,
                     what="the bar restored")
            restored = time.monotonic()
            alert_over = restored + len(wav_samples(ALERT_WAV)) / 2 / Recording.RATE + 0.5
            self.assertEqual(len(d.feed.requests), 2, "restored by the second download")
            self.assertEqual(queries_before(d.daytime, d.feed.requests[-1][0]),
                             QUERIES_BEFORE_SECOND_DOWNLOAD, "the download of count 31")
            wait_for(lambda: d.geometry(bar) == (x, y, w, h), TIMEOUT, what="the expanded bar")
            self.assertNotIn("_NET_WM_STATE_HIDDEN", d.net_wm_state(bar))
            self.assertEqual(d.map_state(bar), "IsViewable")
            shot = d.wait_still((x, y, w, h))
            d.screenshot("bar-restored-by-breaking-news.png", region=(x, y, w, h))
            self.assertEqual(shot.region(0, 0, LOGO_COLUMN, LOGO_ROWS),
                             logo_with_buttons("collapse"))
            self.assertEqual(shot.colours(w - 4, 0, 4, HEADLINE_BAND), {WHITE})
            self.assertEqual(d.title(bar), TITLE_PREFIX + new_story[0])
            # Until the alert would have ended the sink hears nothing at all.
            wait_for(lambda: time.monotonic() > alert_over, 2 * TIMEOUT,
                     what="the alert's length")
            self.assertIsNone(sound_span(recording.stop()))
            self.assertEqual(d.sink_inputs(), [], "the alert is off: no stream was opened")


class Dragging(unittest.TestCase):
    """Dragging the bar, its snaps, and the pointers over it."""

    def drag_by(self, d, bar, dx, dy, follows=True):
        """Drags the bar by its headline band's empty right end by (dx, dy); with `follows`,
        waits before the release until the bar has followed the mouse there."""
        x, y, w, h = d.geometry(bar)
        moved = (x + dx, y + dy, w, h)
        grab_x, grab_y = x + w - SURFACE[0], y + SURFACE[1]
        d.drag(grab_x, grab_y, grab_x + dx, grab_y + dy, before_release=(
            lambda: wait_for(lambda: d.geometry(bar) == moved, TIMEOUT, what="the bar to follow"))
            if follows else None)

    def synced_geometry(self, d, bar, expected):
        """The bar's geometry once it shows `expected`, read again after the bar has shown
        the hand over its logo there: it has then handled every event of the drag, so no
        late move can follow."""
        try:
            wait_for(lambda: d.geometry(bar) == expected, TIMEOUT, what=f"the bar at {expected}")
        except TimeoutError:
            return d.geometry(bar)
        x, y, _, _ = expected
        pointer_at(d, x + LOGO[0], y + LOGO[1], lambda p: p == HAND, "the hand over the logo")
        return d.geometry(bar)

    def test_drags_snap_within_ten_pixels_and_a_fixed_bar_stays(self):
        with Desktop(1280, 1024) as d:
            d.feed.serve(STORIES)
            d.start_ticker()
            bar = d.bar_window()
            wait_for(lambda: d.geometry(bar) == docked(d.workarea), TIMEOUT,
                     what="the docked bar")
            wait_for(lambda: d.title(bar).startswith(TITLE_PREFIX), TIMEOUT,
                     what="the first download")
            x0, y0, w, h = docked(d.workarea)

            # Pointers: four-way arrows (hot spot in the middle) over the surface, the
            # hand picture (hot spot 5, 0) over the logo and over the headline.
            move = pointer_at(d, x0 + w - SURFACE[0], y0 + SURFACE[1], centred,
                              "the four-way arrows")
            for place, (x, y) in (("logo", LOGO), ("headline", HEADLINE)):
                with self.subTest(hand_over=place):
                    pointer_at(d, x0 + x, y0 + y, lambda p: p == HAND, f"the hand at {x}, {y}")
            # The name plate's tool-tip, a window of its own by the pointer.
            plate_x, plate_y = x0 + NAMEPLATE_POINT[0], y0 + NAMEPLATE_POINT[1]
            d.x(["xdotool", "mousemove", str(plate_x), str(plate_y)])
            tip = wait_for(lambda: [t for t in d.windows() if t != bar], TIMEOUT,
                           what="a tool-tip")[0]
            d.screenshot("bar-tool-tip.png", region=(x0, y0 - 60, 400, 60 + h))
            tx, ty, tw, th = d.geometry(tip)
            self.assertLess(abs(ty + th - plate_y), 60, "the tip by the pointer")
            # Over the close button the tip says less ("Close").
            d.x(["xdotool", "mousemove", str(x0 + CLOSE_BUTTON[0]), str(y0 + CLOSE_BUTTON[1])])
            wait_for(lambda: [t for t in d.windows() if t != bar and d.geometry(t)[2] < tw / 2],
                     TIMEOUT, what="the close button's tool-tip")

            # (drag by, where the bar ends): the two snaps, 10 pixels both ends included,
            # each on its own; there is no snap to anything but the docked place.
            cases = [
                ((10, -10), (x0, y0)),              # both within: back in place
                ((11, -11), (x0 + 11, y0 - 11)),    # both 11 away: stays
                ((-1, 1), (x0, y0)),                # 10 right and 10 above: snaps
                ((10, -11), (x0, y0 - 11)),         # left snaps, top stays
                ((11, 1), (x0 + 11, y0)),           # top snaps (10 above), left stays
                ((-11, 10), (x0, y0)),              # 10 below the docked top snaps too
                ((0, -200), (x0, y0 - 200)),
            ]
            for (dx, dy), (left, top) in cases:
                with self.subTest(drag=(dx, dy)):
                    self.drag_by(d, bar, dx, dy)
                    self.assertEqual(self.synced_geometry(d, bar, (left, top, w, h)),
                                     (left, top, w, h))
            d.screenshot("bar-dragged.png")

            # Closed and started again with Moveable False: a press does not move the bar,
            # and its surface shows the default arrow (hot spot at its tip, top left).
            d.close_window(bar)
            d.ticker.wait(TIMEOUT)
            d.start_ticker(settings="[Settings]\r\nMoveable=False\r\n")
            bar = d.bar_window()
            wait_for(lambda: d.geometry(bar) == docked(d.workarea), TIMEOUT,
                     what="the docked bar")
            for dx, dy in ((0, -50), (-200, -300), (5, 5)):
                with self.subTest(fixed_bar_drag=(dx, dy)):
                    self.drag_by(d, bar, dx, dy, follows=False)
                    self.assertEqual(self.synced_geometry(d, bar, docked(d.workarea)),
                                     docked(d.workarea))
            pointer_at(d, x0 + w - SURFACE[0], y0 + SURFACE[1],
                       lambda p: p != move and p[:2] != (32, 32) and max(p[2], p[3]) <= 5,
                       "the arrow")


HAND = hand_pointer()


def pointer_at(d, x, y, condition, what):
    """Moves the mouse to (x, y) and waits for the pointer that `condition` accepts."""
    d.x(["xdotool", "mousemove", str(x), str(y)])
    d.x(["xdotool", "mousemove", str(x + 1), str(y)])  # a move within the bar, too
    return wait_for(lambda: (lambda p: p if condition(p) else None)(d.pointer_image()), 5,
                    interval=0.1, what=what)


def centred(pointer):
    """True for a pointer whose hot spot lies in its middle."""
    width, height, hx, hy, _ = pointer
    return abs(hx - width // 2) <= 2 and abs(hy - height // 2) <= 2


if __name__ == "__main__":
    unittest.main()
