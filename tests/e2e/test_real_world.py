"""What real networks, feeds and desktops bring: character references and a feed's own
encoding shown as characters, links as the feed meant them, the description opening the
story, breaking news that ends while the Daytime port is closed, and every way out of the
program running its shut-down."""

import os
import signal
import time
import unittest

from demo import world
from demo.desktop import WHITE, wait_for
from harness import BAR_COLOUR, HEADLINE, SECOND_DOWNLOAD, STORIES, TITLE_PREFIX, Desktop

TIMEOUT = 15  # seconds within which what the test waits for comes even on a busy machine
DESCRIPTION = (100, 56)  # a point on the description line
HOLD_FIRST = "[Settings]\r\nTopStoryHold=30\r\nAltHeadlines=30\r\n"  # the top story stays up
ALERT_FILE = "breakingnewssfx.wav"

# One title and description, written three ways a feed may write them; all three must look
# the same on the bar and in the window's title.
TITLE = "It\u2019s caf\u00e9 & cr\u00e8me"
WRITTEN = {
    "character references": (
        "ISO-8859-1", b"It&#8217;s caf&eacute; &amp; cr&egrave;me",
        b"Z&uuml;rich &#x2014; 5 &lt; 6 &#38; more"),
    "UTF-8 characters": (
        "UTF-8", TITLE.encode(), "Z\u00fcrich \u2014 5 < 6 & more".encode()),
    "ISO-8859-1 letters and references": (
        "ISO-8859-1", b"It&#8217;s caf\xe9 &amp; cr\xe8me",
        b"Z\xfcrich &#x2014; 5 &lt; 6 &#38; more"),
}


def feed_body(encoding, title, description, link="http://news.vornic.test/story/1"):
    """A feed whose top story has the bytes `title` and `description`, declared in
    `encoding`."""
    body = world.rss([("TITLE-HERE", link, "DESCRIPTION-HERE")] + STORIES[1:])
    return (body.replace(b'encoding="ISO-8859-1"', f'encoding="{encoding}"'.encode())
            .replace(b"TITLE-HERE", title).replace(b"DESCRIPTION-HERE", description))


def band_colour(d, bar):
    """The colour at the headline band's right end: white in breaking news."""
    x, y, w, _ = d.geometry(bar)
    return d.grab(x + w - 4, y + 2, 1, 1).at(0, 0)


class RealWorld(unittest.TestCase):

    def show_top_story(self, d, body):
        """Starts the ticker on a feed of `body`; returns the bar and its picture once the
        top story stands still on it."""
        d.feed.body = body
        d.start_ticker(settings=HOLD_FIRST)
        bar = d.bar_window()
        wait_for(lambda: d.title(bar).startswith(TITLE_PREFIX), TIMEOUT, what="the first download")
        return bar, d.wait_still(d.geometry(bar))

    def test_references_and_the_feeds_encoding_show_as_characters(self):
        pictures = {}
        for way, (encoding, title, description) in WRITTEN.items():
            with self.subTest(written_as=way), Desktop(1280, 1024) as d:
                bar, picture = self.show_top_story(d, feed_body(encoding, title, description))
                self.assertEqual(d.title(bar), TITLE_PREFIX + TITLE)
                d.screenshot(f"real-world-{way.replace(' ', '-')}.png", region=d.geometry(bar))
                pictures[way] = picture.pixels
                self.assertEqual(d.read_program_file("news.txt").count(title), 1,
                                 "news.txt keeps the feed's own bytes")
        self.assertEqual(len(set(pictures.values())), 1, "the three bars look alike")

    def test_links_as_the_feed_meant_them_from_the_headline_and_the_description(self):
        with Desktop(1280, 1024) as d:
            bar, _ = self.show_top_story(d, feed_body(
                "ISO-8859-1", b"Rates &amp; you", b"What the change means",
                link="  http://news.vornic.test/story?id=7&#038;page=2&amp;view=full "))
            x, y, _, _ = d.geometry(bar)
            wanted = "http://news.vornic.test/story?id=7&page=2&view=full"
            for number, (where, point) in enumerate((("headline", HEADLINE),
                                                      ("description", DESCRIPTION)), 1):
                with self.subTest(clicked=where):
                    d.click(x + point[0], y + point[1])
                    wait_for(lambda: len(d.opened_links()) == number, TIMEOUT, what="the browser")
                    self.assertEqual(d.opened_links()[-1], wanted)

    def test_breaking_news_ends_while_the_daytime_port_is_closed(self):
        with Desktop(1280, 1024) as d:
            d.daytime.stop()  # the port is closed: every time query is refused
            d.feed.serve(STORIES)
            d.start_ticker(settings="[Settings]\r\nTopStoryHold=3\r\nAltHeadlines=3\r\n")
            bar = d.bar_window()
            # The hidden key: before any download it is the first download; after it, it
            # brings breaking news, and the download schedule starts again from 0.
            d.focus(bar)
            d.key("shift+ctrl+alt+F1")
            wait_for(lambda: d.title(bar).startswith(TITLE_PREFIX), TIMEOUT, what="the download")
            # The key starts the schedule again, so the time is taken before it: taken once
            # the band is white, it would lose however long that took to see.
            pressed = time.monotonic()
            d.key("shift+ctrl+alt+F1")
            wait_for(lambda: band_colour(d, bar) == WHITE, TIMEOUT, what="breaking news")
            downloads = len(d.feed.requests)  # the key's own download among them

            # The next download, at count 31 of the schedule, ends it.
            wait_for(lambda: len(d.feed.requests) > downloads, SECOND_DOWNLOAD + TIMEOUT,
                     interval=0.2, what="the next download")
            self.assertGreater(d.feed.requests[-1][0] - pressed, SECOND_DOWNLOAD - 2)
            wait_for(lambda: band_colour(d, bar) == BAR_COLOUR, TIMEOUT,
                     what="breaking news to end")
            # The rotation goes on: the band stays in the bar's colour, step after step.
            seen = set()
            deadline = time.monotonic() + 7
            while time.monotonic() < deadline:
                seen.add(band_colour(d, bar))
                time.sleep(0.1)
            self.assertEqual(seen, {BAR_COLOUR})

    def test_every_way_out_runs_the_shut_down(self):
        ways = {
            "kill -TERM": lambda d: d.ticker.send_signal(signal.SIGTERM),
            "kill -INT (Ctrl+C)": lambda d: d.ticker.send_signal(signal.SIGINT),
            "kill -HUP": lambda d: d.ticker.send_signal(signal.SIGHUP),
            "the display goes away": lambda d: d.x_server.terminate(),
        }
        for way, end in ways.items():
            with self.subTest(way=way), Desktop(1024, 768) as d:
                d.feed.serve(STORIES)
                d.start_ticker()
                bar = d.bar_window()
                wait_for(lambda: d.title(bar).startswith(TITLE_PREFIX), TIMEOUT,
                         what="the first download")
                self.assertTrue(os.path.exists(d.program_file(ALERT_FILE)))
                settings = d.read_program_file("settings.ini")
                end(d)
                self.assertEqual(d.ticker.wait(TIMEOUT), 0, "the exit status")
                self.assertFalse(os.path.exists(d.program_file(ALERT_FILE)),
                                 "the alert's copy is removed")
                self.assertEqual(d.read_program_file("settings.ini"), settings)
                self.assertEqual(sorted(os.listdir(d.program)),
                                 ["news.txt", "settings.ini", "vornic-ticker"],
                                 "nothing half-written is left")


if __name__ == "__main__":
    unittest.main()
