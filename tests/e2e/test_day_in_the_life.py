"""A day in the life of the ticker, seen from outside: the first start in a new folder, the
first headline, the rotation with its hold times, a click on a story, a second copy that
is turned away, the download of count 31 that finds a new top story and announces it as
breaking news with the alert, and closing."""

import os
import time
import unittest

from demo.desktop import WHITE, wait_for, wav_samples
from harness import (ALERT_WAV, BANDS_LEFT, BAR_COLOUR, CLOSE_BUTTON, DESCRIPTION_COLOUR,
                     HEADLINE, HEADLINE_BAND, QUERIES_BEFORE_SECOND_DOWNLOAD, SECOND_DOWNLOAD,
                     STORIES, TIME_SLACK, TITLE_PREFIX, Desktop, find_clip, queries_before,
                     sound_span)

# With these hold times the headline steps come at 0, 6, 8, 10, 12, 14, 20 ... 26 and 28 s:
# the download of count 31 falls 3 s after the last of them, and finds the rotation about
# to show item 1, so the banner and the story that alternate with it each stay for
# AltHeadlines seconds.
TOP_STORY_HOLD = 6
ALT_HEADLINES = 2
# The items that the headline steps after the first headline show, and the one clicked.
ROTATION = (1, 2, 3, 4, 0, 1)
CLICKED_ITEM = 2
BREAKING = ("Flood warning for the lower river valley", "http://news.vornic.test/story/2001",
            "Water levels are expected to peak tonight; sandbags are handed out at the "
            "fire station.")
# Seconds within which what the test waits for comes even on a busy machine: a headline
# step, and anything else.
STEP_TIMEOUT = TOP_STORY_HOLD + 2 * TIME_SLACK + 2
TIMEOUT = 15


def has_text(picture):
    """True when a headline band shows letters: pixels far from the band's colour."""
    return any(sum(abs(a - b) for a, b in zip(picture.at(x, y), BAR_COLOUR)) > 300
               for y in range(0, picture.height, 2) for x in range(0, min(picture.width, 400), 2))


class DayInTheLife(unittest.TestCase):
    """One run of the ticker from its first start to its close."""

    def test_a_day_in_the_life(self):
        with Desktop(1280, 1024) as d:
            d.feed.serve(STORIES)
            # A new program folder, holding nothing but two short hold times.
            start = time.monotonic()
            d.start_ticker(settings=f"[Settings]\r\nTopStoryHold={TOP_STORY_HOLD}\r\n"
                                    f"AltHeadlines={ALT_HEADLINES}\r\n")
            bar = d.bar_window(timeout=TIMEOUT)
            x, y, w, h = d.geometry(bar)
            band = (x + BANDS_LEFT, y, w - BANDS_LEFT, HEADLINE_BAND)

            # The first headline, from the download at the time server's first answer.
            wait_for(lambda: has_text(d.grab(*band)), TIMEOUT, interval=0.02,
                     what="the first headline")
            steps = [time.monotonic()]
            self.assertEqual(len(d.feed.requests), 1)
            first_download = d.feed.requests[0][0]
            self.assertEqual(queries_before(d.daytime, first_download), 1,
                             "the first download comes with the first time answer")
            self.assertEqual(d.title(bar), TITLE_PREFIX + STORIES[0][0])
            # The next download will find a new top story.
            d.feed.serve([BREAKING] + STORIES[:4])
            shown = d.wait_still(band)
            # A second copy started now ends at once and never shows a window.
            self.assertEqual(d.second_copy(TIMEOUT), [], "the second copy's windows")
            self.assertIsNone(d.ticker.poll())

            # The rotation: the top story for TopStoryHold seconds, the four others for
            # AltHeadlines seconds each, then the top story again.
            for number, item in enumerate(ROTATION, 1):
                changed, _ = d.wait_change(band, shown.pixels, STEP_TIMEOUT,
                                           what=f"headline step {number} (item {item})")
                steps.append(changed)
                if item == CLICKED_ITEM:
                    # A click on the headline opens the story on show.
                    d.click(x + HEADLINE[0], y + HEADLINE[1])
                    d.move_pointer_away()
                    wait_for(lambda: d.opened_links(), TIMEOUT, what="the browser")
                    self.assertEqual(d.opened_links(), [STORIES[CLICKED_ITEM][1]])
                shown = d.wait_still(band)
                if item == 0:
                    d.screenshot("day-rotation.png", region=(x, y, w, h))
            holds = [b - a for a, b in zip(steps, steps[1:])]
            expected = [TOP_STORY_HOLD] + [ALT_HEADLINES] * 4 + [TOP_STORY_HOLD]
            seen = f"holds {[round(hold, 1) for hold in holds]}, expected {expected}"
            for number, (hold, want) in enumerate(zip(holds, expected), 1):
                with self.subTest(step=number):
                    self.assertLess(abs(hold - want), TIME_SLACK, seen)
            # The steps keep to the heartbeat, so a late one does not make the next late:
            # together they take their sum.
            self.assertLess(abs(sum(holds) - sum(expected)), TIME_SLACK, seen)

            # Count 31: the download finds the new top story. Breaking news: the banner on a
            # white band, the new title under it, and the alert from the sound server.
            recording = d.record()
            requests = len(d.feed.requests)
            wait_for(lambda: d.grab(x + w - 4, y, 4, HEADLINE_BAND).colours(0, 0, 4, 1) == {WHITE},
                     SECOND_DOWNLOAD + TIMEOUT - (time.monotonic() - start),
                     interval=0.02, what="breaking news")
            broke = time.monotonic()
            self.assertEqual(len(d.feed.requests), requests + 1)
            asked = d.feed.requests[-1][0]
            self.assertEqual(queries_before(d.daytime, asked), QUERIES_BEFORE_SECOND_DOWNLOAD,
                             "the download of count 31: after the time query of count 30, "
                             "before that of count 35")
            self.assertLess(abs(asked - first_download - SECOND_DOWNLOAD), 2 * TIME_SLACK,
                            "the download of count 31, some 31 s after the first")
            self.assertEqual(d.title(bar), TITLE_PREFIX + BREAKING[0])
            banner = d.wait_still((x, y, w, h))
            d.screenshot("day-breaking-banner.png", region=(x, y, w, h))
            for row in (0, HEADLINE_BAND - 1):
                with self.subTest(banner_row=row):
                    self.assertEqual(banner.colours(BANDS_LEFT, row, w - BANDS_LEFT, 1), {WHITE})
            self.assertTrue(banner.rows_with(lambda p: p == BAR_COLOUR, 69, 0, 400, HEADLINE_BAND))
            self.assertEqual(banner.colours(BANDS_LEFT, h - 1, w - BANDS_LEFT, 1),
                             {DESCRIPTION_COLOUR})
            # In breaking news the click opens the new top story.
            d.click(x + HEADLINE[0], y + HEADLINE[1])
            d.move_pointer_away()
            wait_for(lambda: len(d.opened_links()) == 2, TIMEOUT, what="the browser")
            self.assertEqual(d.opened_links()[1], BREAKING[1])

            # Banner and story alternate, one headline step each, on the white band.
            story_at, _ = d.wait_change((x, y, w, h), banner.pixels, STEP_TIMEOUT,
                                        what="the breaking story")
            story = d.wait_still((x, y, w, h))
            d.screenshot("day-breaking-story.png", region=(x, y, w, h))
            self.assertEqual(story.colours(BANDS_LEFT, 0, w - BANDS_LEFT, 1), {WHITE})
            again_at, _ = d.wait_change((x, y, w, h), story.pixels, STEP_TIMEOUT,
                                        what="the banner again")
            self.assertEqual(d.wait_still((x, y, w, h)).pixels, banner.pixels, "the banner again")
            for what, held in (("the banner", story_at - broke),
                               ("the story", again_at - story_at)):
                with self.subTest(held=what):
                    self.assertLess(abs(held - ALT_HEADLINES), TIME_SLACK, f"{held:.1f} s")

            # The alert: the program's sound, sample for sample, starting with breaking
            # news and sounding for as long as the clip (about 4.5 s), then silence.
            samples = recording.stop()
            clip = wav_samples(ALERT_WAV)
            at = find_clip(samples, clip)
            self.assertIsNotNone(at, "the alert's opening in the recording")
            self.assertLess(abs(recording.started + at - broke), 2 * TIME_SLACK,
                            "the alert starts with breaking news")
            first, last = sound_span(samples)
            clip_first, clip_last = sound_span(clip)
            # Positions in the recording: sample counts, which a busy machine does not move.
            self.assertLess(abs(first - at), 0.05, "nothing sounded before the alert")
            clip_length = clip_last - clip_first
            self.assertGreater(last - first, clip_length - 0.3, "the whole alert sounded")
            self.assertLess(last - first, clip_length + TIME_SLACK, "then silence")

            # Closing: the process ends and takes the alert file with it.
            d.click(x + CLOSE_BUTTON[0], y + CLOSE_BUTTON[1])
            d.ticker.wait(TIMEOUT)
            self.assertEqual(sorted(os.listdir(d.program)), ["news.txt", "settings.ini",
                                                             "vornic-ticker"])
            self.assertEqual(d.read_program_file("settings.ini"),
                             f"[Settings]\r\nTopStoryHold={TOP_STORY_HOLD}\r\nAltHeadlines="
                             f"{ALT_HEADLINES}\r\nStartup=True\r\nMoveable=True\r\n"
                             "BreakingNewsSFX=True\r\n".encode())
            self.assertIn(BREAKING[0].encode(), d.read_program_file("news.txt"))


if __name__ == "__main__":
    unittest.main()
