"""The news engine on real servers: the first download at the time server's first answer,
the feed's copy in news.txt, the headline in capitals above its description, the hidden
test key's breaking news, the headline click, and a feed server that is down at start."""

import os
import unittest

from demo.desktop import BAR_HEIGHT, WHITE, wait_for
from harness import (BANDS_LEFT, BAR_COLOUR, DESCRIPTION_COLOUR, HEADLINE, HEADLINE_BAND,
                     NO_NEWS_TITLE, QUERIES_BEFORE_SECOND_DOWNLOAD, STORIES, TIME_QUERY_EVERY,
                     TITLE_PREFIX, Desktop, queries_before)

TIMEOUT = 15  # seconds within which what the test waits for comes even on a busy machine


def bright_rows(shot, x, y, w, h):
    """The rows of a rectangle that hold text: pixels much lighter than either band."""
    return shot.rows_with(lambda p: sum(p) > 450, x, y, w, h)


class NewsEngine(unittest.TestCase):
    """Downloads, the feed's copy, the headline and breaking news, as the user sees them."""

    def test_title_news_file_capitals_test_key_and_click(self):
        # Items 0 and 1 differ only in the case of their titles, so the bar, which shows
        # titles in capitals, must draw the same headline for both.
        stories = [
            ("Harbour bridge reopens after storm repairs", "http://news.vornic.test/story/1001",
             "Engineers finished two days early &#38; traffic is flowing again."),
            ("HARBOUR BRIDGE REOPENS AFTER STORM REPAIRS", "http://news.vornic.test/story/1002",
             "A second report: the <em>old</em> toll booths stay closed."),
        ] + STORIES[2:]
        with Desktop(1280, 1024) as d:
            feed = d.feed
            feed.serve(stories)
            # The body as a server may send it: some lines end in CR LF, one byte is not
            # ASCII. news.txt keeps every byte and ends every line with CR LF.
            body = feed.body.replace(b"<channel>\n", b"<channel>\r\n").replace(
                b"</rss>", b"<!-- caf\xe9 --></rss>")
            feed.body = body
            d.start_ticker(settings="[Settings]\r\nTopStoryHold=2\r\nAltHeadlines=3\r\n")
            bar = d.bar_window()
            caption = TITLE_PREFIX + stories[0][0]
            wait_for(lambda: d.title(bar) == caption, TIMEOUT,
                     what="the top story in the window title")
            self.assertEqual(queries_before(d.daytime, feed.requests[0][0]), 1,
                             "the first download comes with the first time answer")

            expected = b"\r\n".join(body.replace(b"\r", b"").split(b"\n")) + b"\r\n"
            self.assertEqual(d.read_program_file("news.txt"), expected)

            x, y, w, h = d.geometry(bar)
            first = d.wait_still((x, y, w, h))
            d.screenshot("news-headline.png", region=(x, y, w, h))
            # The headline's text lies on the headline band, the description's below it.
            headline_rows = bright_rows(first, 69, 0, 600, HEADLINE_BAND)
            description_rows = bright_rows(first, 70, HEADLINE_BAND, 600, h - HEADLINE_BAND)
            self.assertTrue(headline_rows and description_rows)
            self.assertLess(max(headline_rows), min(description_rows))
            self.assertGreater(len(headline_rows), len(description_rows), "the larger font")

            # Two seconds later item 1: another description under the same capitals.
            band = (BANDS_LEFT, 0, w - BANDS_LEFT, HEADLINE_BAND)
            description = (BANDS_LEFT, HEADLINE_BAND, w - BANDS_LEFT, h - HEADLINE_BAND)
            wait_for(lambda: d.grab(x + description[0], y + description[1], *description[2:])
                     .pixels != first.region(*description), TIMEOUT, what="the second item")
            second = d.wait_still((x, y, w, h))
            self.assertNotEqual(second.region(*description), first.region(*description))
            self.assertEqual(second.region(*band), first.region(*band))

            # A click on the headline hands the story on show to the browser.
            d.click(x + HEADLINE[0], y + HEADLINE[1])
            d.move_pointer_away()
            wait_for(lambda: d.opened_links(), TIMEOUT, what="the browser")
            self.assertEqual(d.opened_links(), [stories[1][1]])

            # Shift+Ctrl+Alt+F1: a fresh download, and the banner on a white band.
            requests = len(feed.requests)
            d.focus(bar)
            d.key("shift+ctrl+alt+F1")
            wait_for(lambda: len(feed.requests) == requests + 1, TIMEOUT,
                     what="the test download")
            wait_for(lambda: d.grab(x + w - 4, y, 4, HEADLINE_BAND).colours(0, 0, 4, HEADLINE_BAND)
                     == {WHITE}, TIMEOUT, what="the white band")
            banner = d.wait_still((x, y, w, h))
            d.screenshot("news-breaking.png", region=(x, y, w, h))
            for row in (0, HEADLINE_BAND - 1):
                with self.subTest(banner_row=row):
                    self.assertEqual(banner.colours(BANDS_LEFT, row, w - BANDS_LEFT, 1), {WHITE})
            dark = banner.rows_with(lambda p: p == BAR_COLOUR, 69, 0, 400, HEADLINE_BAND)
            self.assertGreater(len(dark), 10, "the banner's letters in the bar's colour")
            self.assertNotEqual(banner.region(*band), first.region(*band))
            self.assertEqual(banner.colours(w - 4, HEADLINE_BAND, 4, h - HEADLINE_BAND),
                             {DESCRIPTION_COLOUR})
            self.assertEqual(d.title(bar), caption)
            # In breaking news a click opens the top story.
            d.click(x + HEADLINE[0], y + HEADLINE[1])
            wait_for(lambda: len(d.opened_links()) == 2, TIMEOUT, what="the browser")
            self.assertEqual(d.opened_links()[1], stories[0][1])

    def test_a_feed_server_that_is_down_at_start(self):
        with Desktop(1280, 1024) as d:
            d.feed.stop()
            d.start_ticker()
            bar = d.bar_window()
            x, y, w, h = d.geometry(bar)
            self.assertEqual((w, h), (1280, BAR_HEIGHT))

            # Two answers of the time server, two failed downloads: the bar stays up without
            # news, and the program shows no other window (no message box).
            def quiet_until_two_answers():
                self.assertEqual(d.windows(), [bar])
                return len(d.daytime.times) >= 2
            wait_for(quiet_until_two_answers, 2 * TIMEOUT, interval=0.2, what="two time answers")
            self.assertIsNone(d.ticker.poll())
            self.assertEqual(d.title(bar), NO_NEWS_TITLE)
            self.assertFalse(os.path.exists(d.program_file("news.txt")))
            # Both bands are bare. (Until the first headline the description's cover keeps
            # its design place, one row up into the headline band.)
            empty = d.wait_still((x, y, w, h))
            self.assertEqual(empty.colours(BANDS_LEFT, 0, w - BANDS_LEFT, HEADLINE_BAND - 1),
                             {BAR_COLOUR})
            self.assertEqual(empty.colours(BANDS_LEFT, HEADLINE_BAND, w - BANDS_LEFT,
                                           h - HEADLINE_BAND), {DESCRIPTION_COLOUR})

            # The server comes back: the next answer of the time server brings the download.
            d.feed.serve(STORIES)
            d.feed.start()
            wait_for(lambda: d.feed.requests, 2 * TIMEOUT, what="the first download")
            asked = d.feed.requests[0][0]
            answers = [t for t in d.daytime.times if t <= asked]
            self.assertLess(asked - answers[-1], TIME_QUERY_EVERY / 2,
                            "the download follows a time answer")
            self.assertLess(queries_before(d.daytime, asked), QUERIES_BEFORE_SECOND_DOWNLOAD,
                            "before the download of count 31")
            wait_for(lambda: d.title(bar) == TITLE_PREFIX + STORIES[0][0], TIMEOUT,
                     what="the top story")
            shown = d.wait_still((x, y, w, h))
            d.screenshot("news-after-server-came-back.png", region=(x, y, w, h))
            self.assertTrue(bright_rows(shown, 69, 0, 400, HEADLINE_BAND))
            self.assertEqual(d.windows(), [bar])


if __name__ == "__main__":
    unittest.main()
