"""The demo world misbehaving in turn: what a feed server and a Daytime server do to a ticker
in a week of ordinary trouble, one way at a time, for the soak (demo/soak.py).

`FeedTurns` switches a `world.FeedServer` to one of `FEED_TURNS` and notes every body it
served, so that a caller can tell whether the ticker's news.txt is the whole copy of one of
them; `DaytimeTurns` switches a `world.DaytimeServer` to one of
`TIME_TURNS`. A seeded random source makes the garbage of a run the same each time.

Standard library only.
"""

import datetime
import hashlib
import random
import threading

from demo import stories, world

# The ways of the feed server, in the order the soak takes them: those that leave the most
# behind in the program's memory first, so that a short run has met them before the part of it
# by which it judges; the slow answer last, as it holds the program up the longest.
FEED_TURNS = (
    "good",            # the same stories as before
    "server error",    # status 500 and an error page
    "large",           # a feed of 4 MiB, taken whole: its first items, and much padding
    "huge",            # a feed larger than the largest body the download takes (16 MiB)
    "new top story",   # another top story, its title with a character reference, in UTF-8
    "empty",           # status 200 and no body at all
    "truncated",       # the whole body announced, half of it sent, the connection closed
    "garbage",         # status 200 and random bytes with pieces of items among them
    "slow",            # the answer comes after the download's time-out (15 s)
)
# The ways of the Daytime server.
TIME_TURNS = (
    "answering",       # the real time
    "silent",          # a connection held open without a word
    "garbage",         # random bytes
    "standing still",  # the same time at every answer
    "jumping",         # three hours ahead, then two hours behind, in turn
)

SLOW_SECONDS = 20  # past the download's time-out of 15 s
HUGE_BYTES = 20 * 1024 * 1024
LARGE_BYTES = 4 * 1024 * 1024


def crlf_copy(body):
    """The bytes the ticker keeps in news.txt for a feed's `body`: its lines, split at line
    feeds, without carriage returns, each ended by CR LF; nothing for an empty body."""
    if not body:
        return b""
    return b"".join(line + b"\r\n" for line in body.replace(b"\r", b"").split(b"\n"))


def padded(body, size):
    """`body` grown to about `size` bytes by an XML comment before its closing tag."""
    pad = b"<!-- " + b"padding " * max(0, (size - len(body)) // 8) + b"-->\n"
    return body.replace(b"</channel>", pad + b"</channel>")


class FeedTurns:
    """Switches `feed` (a `world.FeedServer`) from one way to the next and notes what it
    served. `top_story` counts the top stories the turns have put up."""

    def __init__(self, feed, rng):
        self.feed = feed
        self.rng = rng
        self.top_story = 0
        self.turn = None
        self.served = {}            # turn -> requests answered in that turn
        self.copies = set()         # sha256 of news.txt as the copy of each body served
        self._lock = threading.Lock()
        self._body = b""
        feed.make_body = self._serve

    def items(self, title_suffix=""):
        """The feed's items, (title, link, description): the current top story, then the
        others."""
        section, slug, title, description = stories.TOP_STORIES[
            self.top_story % len(stories.TOP_STORIES)]
        top = (f"{title}{title_suffix}", f"{stories.SITE}/{section}/{slug}-{self.top_story}",
               description)
        return [top] + [(t, f"{stories.SITE}/{s}/{g}", d) for s, g, t, d in stories.STORIES]

    def final_story(self):
        """Puts up a last new top story with a plain title and a good feed; returns its title
        as the bar shows it."""
        self.feed.mode, self.feed.status, self.feed.delay = "normal", 200, 0.0
        self.top_story += 1
        title = f"The soak is over after {self.top_story} top stories"
        items = [(title, f"{stories.SITE}/soak/{self.top_story}", "Every turn has been taken.")]
        self._set("final", world.rss(items + self.items()[1:]))
        return title

    def body(self):
        """The body the server serves now."""
        with self._lock:
            return self._body

    def take(self, turn):
        """Switches the server to `turn`, one of `FEED_TURNS`."""
        feed = self.feed
        feed.mode, feed.status, feed.delay = "normal", 200, 0.0
        if turn == "good":
            body = world.rss(self.items())
        elif turn == "new top story":
            self.top_story += 1
            body = world.rss(self.items(" &#8212; caf&eacute; extra"))
            body = body.replace(b'encoding="ISO-8859-1"', b'encoding="UTF-8"')
        elif turn == "empty":
            body = b""
        elif turn == "truncated":
            feed.mode = "truncated"
            body = world.rss(self.items())
        elif turn == "garbage":
            noise = bytes(self.rng.getrandbits(8) for _ in range(self.rng.randint(100, 6000)))
            cut = self.rng.randint(0, len(noise))
            body = noise[:cut] + b"\n<item>\n<title>\xff\x00" + noise[cut:]
        elif turn == "server error":
            feed.status = 500
            body = b"<html><body><h1>500 Internal Server Error</h1></body></html>"
        elif turn == "slow":
            feed.mode, feed.delay = "slow", SLOW_SECONDS
            body = world.rss(self.items())
        elif turn == "huge":
            body = padded(world.rss(self.items()), HUGE_BYTES)
        elif turn == "large":
            body = padded(world.rss(self.items()), LARGE_BYTES)
        else:
            raise ValueError(f"no such feed turn: {turn}")
        self._set(turn, body)

    def _set(self, turn, body):
        with self._lock:
            self.turn, self._body = turn, body

    def _serve(self):
        """The body of one request (the server's `make_body`), noted."""
        with self._lock:
            turn, body = self.turn, self._body
            self.served[turn] = self.served.get(turn, 0) + 1
            self.copies.add(hashlib.sha256(crlf_copy(body)).hexdigest())
        return body

    def is_whole_copy(self, data):
        """True when `data` (news.txt) is the whole copy of a body the server sent (or began
        to send): a file cut short, or of two bodies, is none."""
        with self._lock:
            return hashlib.sha256(data).hexdigest() in self.copies


class DaytimeTurns:
    """Switches `daytime` (a `world.DaytimeServer`) from one way to the next."""

    def __init__(self, daytime, rng):
        self.daytime = daytime
        self.rng = rng
        self.turn = None
        self._jumps = 0

    def take(self, turn):
        """Switches the server to `turn`, one of `TIME_TURNS`."""
        daytime = self.daytime
        daytime.silent = False
        now = datetime.datetime.now(datetime.timezone.utc)
        if turn == "answering":
            daytime.reply = world.daytime_line
        elif turn == "silent":
            daytime.silent = True
        elif turn == "garbage":
            daytime.reply = lambda: bytes(self.rng.getrandbits(8)
                                          for _ in range(self.rng.randint(1, 80)))
        elif turn == "standing still":
            daytime.reply = lambda: world.daytime_line(now)
        elif turn == "jumping":
            daytime.reply = self._jump
        else:
            raise ValueError(f"no such time turn: {turn}")
        self.turn = turn

    def _jump(self):
        self._jumps += 1
        hours = 3 if self._jumps % 2 else -2
        return world.daytime_line(datetime.datetime.now(datetime.timezone.utc)
                                  + datetime.timedelta(hours=hours))


def seeded(seed):
    """The random source of a run."""
    return random.Random(seed)
