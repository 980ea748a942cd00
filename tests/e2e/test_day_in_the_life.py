"""A day in the life of the ticker, seen from outside: the first start in a new folder, the
first headline, the rotation with its hold times, a click on a story, a second copy that
is turned away, the download of count 31 that finds a new top story and announces it as
breaking news with the alert, and closing."""

import os
import time
import unittest

from demo.desktop import WHITE, wait_for, wav_samples
from harness import (ALERT_WAV, BANDS_LEFT, BAR_COLOUR, DESCRIPTION_COLOUR, HEADLINE_BAND, STORIES,
                     Desktop, find_clip, sound_span)

# With these hold times the headline steps come at 0, 6, 8, 10, 12, 14, 20 ... 26 and 28 s:
# the download of count 31 falls 3 s after the last of them, and finds the rotation about
# to show item 1, so the banner and the story that alternate with it each stay for
# AltHeadlines seconds.
TOP_STORY_HOLD = 6
ALT_HEADLINES = 2
BREAKING = ("Flood warning for the lower river valley", "http://news.vornic.test/story/2001",
            "Water levels are expected to peak tonight; sandbags are handed out at the "
            "fire station.")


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
            bar = d.bar_window(timeout=2)
            x, y, w, h = d.geometry(bar)
            band = (x + BANDS_LEFT, y, w - BANDS_LEFT, HEADLINE_BAND)

            # The first headline within two seconds.
            wait_for(lambda: has_text(d.grab(*band)), 2 - (time.monotonic() - start),
                     interval=0.02, what="the first headline")
            steps = [time.monotonic()]
            self.assertEqual(d.title(bar), "Vornic News: Top Story: " + STORIES[0][0])
            # The next download will find a new top story.
            d.feed.serve([BREAKING] + STORIES[:4])
            shown = d.wait_still(band)
            self.second_copy_is_turned_away(d)

            # The rotation: the top story for TopStoryHold seconds, the four others for
            # AltHeadlines seconds each, then the top story again.
            for item in (1, 2, 3, 4, 0, 1):
                changed, _ = d.wait_change(band, shown.pixels, TOP_STORY_HOLD + 3)
                steps.append(changed)
                if item == 2:
                    # A click on the headline opens the story on show.
                    d.click(x + 150, y + 20)
                    d.move_pointer_away()
                    wait_for(lambda: d.opened_links(), 5, what="the browser")
                    self.assertEqual(d.opened_links(), [STORIES[2][1]])
                shown = d.wait_still(band)
                if item == 0:
                    d.screenshot("day-rotation.png", region=(x, y, w, h))
            holds = [round(b - a, 1) for a, b in zip(steps, steps[1:])]
            expected = [TOP_STORY_HOLD] + [ALT_HEADLINES] * 4 + [TOP_STORY_HOLD]
            for hold, want in zip(holds, expected):
                self.assertLess(abs(hold - want), 0.6, f"holds {holds}, expected {expected}")

            # Count 31: the download finds the new top story. Breaking news: the banner on a
            # white band, the new title under it, and the alert from the sound server.
            recording = d.record()
            requests = len(d.feed.requests)
            wait_for(lambda: d.grab(x + w - 4, y, 4, HEADLINE_BAND).colours(0, 0, 4, 1) == {WHITE},
                     40 - (time.monotonic() - start), interval=0.02, what="breaking news")
            broke = time.monotonic()
            self.assertEqual(len(d.feed.requests), requests + 1)
            self.assertLess(abs(d.feed.requests[-1][0] - start - 31), 1.5,
                            "the download of count 31")
            self.assertEqual(d.title(bar), "Vornic News: Top Story: " + BREAKING[0])
            banner = d.wait_still((x, y, w, h))
            d.screenshot("day-breaking-banner.png", region=(x, y, w, h))
            for row in (0, HEADLINE_BAND - 1):
                self.assertEqual(banner.colours(BANDS_LEFT, row, w - BANDS_LEFT, 1), {WHITE})
            self.assertTrue(banner.rows_with(lambda p: p == BAR_COLOUR, 69, 0, 400, HEADLINE_BAND))
            self.assertEqual(banner.colours(BANDS_LEFT, h - 1, w - BANDS_LEFT, 1),
                             {DESCRIPTION_COLOUR})
            # In breaking news the click opens the new top story.
            d.click(x + 150, y + 20)
            d.move_pointer_away()
            wait_for(lambda: len(d.opened_links()) == 2, 5, what="the browser")
            self.assertEqual(d.opened_links()[1], BREAKING[1])

            # Banner and story alternate, one headline step each, on the white band.
            story_at, _ = d.wait_change((x, y, w, h), banner.pixels, TOP_STORY_HOLD + 3)
            story = d.wait_still((x, y, w, h))
            d.screenshot("day-breaking-story.png", region=(x, y, w, h))
            self.assertEqual(story.colours(BANDS_LEFT, 0, w - BANDS_LEFT, 1), {WHITE})
            again_at, _ = d.wait_change((x, y, w, h), story.pixels, TOP_STORY_HOLD + 3)
            self.assertEqual(d.wait_still((x, y, w, h)).pixels, banner.pixels, "the banner again")
            self.assertLess(abs(story_at - broke - ALT_HEADLINES), 0.6)
            self.assertLess(abs(again_at - story_at - ALT_HEADLINES), 0.6)

            # The alert: the program's sound, sample for sample, starting with breaking
            # news and sounding for as long as the clip (about 4.5 s), then silence.
            samples = recording.stop()
            clip = wav_samples(ALERT_WAV)
            at = find_clip(samples, clip)
            self.assertIsNotNone(at, "the alert's opening in the recording")
            self.assertLess(abs(recording.started + at - broke), 1.0)
            first, last = sound_span(samples)
            clip_first, clip_last = sound_span(clip)
            self.assertLess(abs(first - at), 0.05, "nothing sounded before the alert")
            self.assertLess(abs((last - first) - (clip_last - clip_first)), 0.3)

            # Closing: the process ends and takes the alert file with it.
            d.click(x + 34, y + 4)
            d.ticker.wait(10)
            self.assertEqual(sorted(os.listdir(d.program)), ["news.txt", "settings.ini",
                                                             "vornic-ticker"])
            self.assertEqual(d.read_program_file("settings.ini"),
                             f"[Settings]\r\nTopStoryHold={TOP_STORY_HOLD}\r\nAltHeadlines="
                             f"{ALT_HEADLINES}\r\nStartup=True\r\nMoveable=True\r\n"
                             "BreakingNewsSFX=True\r\n".encode())
            self.assertIn(BREAKING[0].encode(), d.read_program_file("news.txt"))

    def second_copy_is_turned_away(self, d):
        """A second copy started while the ticker runs ends at once and never shows a
        window."""
        second = d.start_ticker()
        seen = []

        def ended():
            seen.extend(d.windows(second.pid))
            return second.poll() is not None
        wait_for(ended, 5, interval=0.02, what="the second copy to end")
        self.assertEqual(seen, [])
        self.assertIsNone(d.ticker.poll())


if __name__ == "__main__":
    unittest.main()
