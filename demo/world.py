"""The demo world: a Vornic News feed server and a Daytime time server on 127.0.0.1.

Usage: python3 demo/world.py PORTS_FILE [--top-story-seconds N]

Both servers bind to free ports; once both listen, PORTS_FILE is written (atomically) as
shell assignments, NEWS_PORT=... and TIME_PORT=..., for the build of the ticker. The
servers then run until SIGTERM or SIGINT, logging what they serve on standard error.

The feed, http://127.0.0.1:NEWS_PORT/news/rss.php, is RSS with each item's "<item>",
title, link and description on four consecutive lines, as the ticker reads it. Its top
story changes every N seconds (default 180), so a ticker left running sees breaking news.
The Daytime server answers every connection with the national time service's
fixed-column line for the real UTC time, then closes it.
"""

import argparse
import datetime
import email.utils
import http.server
import os
import signal
import socketserver
import sys
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stories  # noqa: E402

FEED_PATH = "/news/rss.php"


def count(n, thing):
    return f"{n} {thing}" if n == 1 else f"{n} {thing}s"


def log(message):
    stamp = time.strftime("%H:%M:%S")
    print(f"[{stamp}] {message}", file=sys.stderr, flush=True)


class Newsroom:
    """Which stories lead the feed at a moment: the top story turns over every
    `period` seconds, counted from `start`."""

    def __init__(self, period, start=None):
        self.period = period
        self.start = time.monotonic() if start is None else start

    def top_index(self, now=None):
        now = time.monotonic() if now is None else now
        return int((now - self.start) // self.period) % len(stories.TOP_STORIES)

    def items(self, now=None):
        """The feed's stories in order: the current top story, then the others."""
        return [stories.TOP_STORIES[self.top_index(now)]] + stories.STORIES


def rss(items, when=None):
    """The feed's bytes: RSS 2.0, one element a line, "<item>" and the title, link and
    description lines of each item consecutive."""
    when = when or datetime.datetime.now(datetime.timezone.utc)
    stamp = email.utils.format_datetime(when)
    lines = [
        '<?xml version="1.0" encoding="ISO-8859-1"?>',
        '<rss version="2.0">',
        "<channel>",
        "<title>Vornic News</title>",
        f"<link>{stories.SITE}/</link>",
        "<description>Top stories from Vornic News</description>",
        "<language>en</language>",
        f"<lastBuildDate>{stamp}</lastBuildDate>",
    ]
    for number, (section, slug, title, description) in enumerate(items):
        link = f"{stories.SITE}/{section}/{slug}"
        lines += [
            "<item>",
            f"<title>{title}</title>",
            f"<link>{link}</link>",
            f"<description>{description}</description>",
            f"<pubDate>{email.utils.format_datetime(when - datetime.timedelta(minutes=7 * number))}</pubDate>",
            f'<guid isPermaLink="true">{link}</guid>',
            "</item>",
        ]
    lines += ["</channel>", "</rss>", ""]
    return "\n".join(lines).encode("latin-1")


def daytime_line(when=None):
    """The national time service's Daytime reply for `when` (UTC, default now):
    "\\nJJJJJ YY-MM-DD HH:MM:SS 00 0 0 350.0 UTC(NIST) * \\n", JJJJJ the Modified Julian Day."""
    when = when or datetime.datetime.now(datetime.timezone.utc)
    mjd = (when.date() - datetime.date(1858, 11, 17)).days
    return f"\n{mjd:05d} {when:%y-%m-%d %H:%M:%S} 00 0 0 350.0 UTC(NIST) * \n".encode("ascii")


class FeedServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, newsroom):
        self.newsroom = newsroom
        self.last_top = None
        self.downloads = 0
        super().__init__(("127.0.0.1", 0), FeedHandler)


class FeedHandler(http.server.BaseHTTPRequestHandler):
    server_version = "VornicNews/1.0"

    def do_GET(self):
        if self.path.split("?")[0] != FEED_PATH:
            self.send_error(404, "No such page on the demo news server")
            return
        newsroom = self.server.newsroom
        items = newsroom.items()
        body = rss(items)
        self.send_response(200)
        self.send_header("Content-Type", "application/rss+xml; charset=ISO-8859-1")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.server.downloads += 1
        top = items[0][2]
        news = " (a new top story)" if self.server.last_top not in (None, top) else ""
        self.server.last_top = top
        log(f"feed: download {self.server.downloads}, {len(items)} stories, top story: "
            f"{top}{news}")

    def log_message(self, *args):
        pass


class DaytimeHandler(socketserver.BaseRequestHandler):
    def handle(self):
        self.request.sendall(daytime_line())
        self.server.answers += 1


class DaytimeServer(socketserver.ThreadingTCPServer):
    daemon_threads = True

    def __init__(self):
        self.answers = 0
        super().__init__(("127.0.0.1", 0), DaytimeHandler)


def write_ports(path, news_port, time_port):
    temporary = f"{path}.{os.getpid()}.tmp"
    with open(temporary, "w") as f:
        f.write(f"NEWS_PORT={news_port}\nTIME_PORT={time_port}\n")
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("ports_file")
    parser.add_argument("--top-story-seconds", type=float,
                        default=float(os.environ.get("DEMO_TOP_STORY_SECONDS", "180")))
    args = parser.parse_args()
    if args.top_story_seconds <= 0:
        parser.error("--top-story-seconds must be positive")

    newsroom = Newsroom(args.top_story_seconds)
    feed = FeedServer(newsroom)
    daytime = DaytimeServer()
    for server in (feed, daytime):
        threading.Thread(target=server.serve_forever, daemon=True).start()

    stop = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: stop.set())

    news_port, time_port = feed.server_address[1], daytime.server_address[1]
    write_ports(args.ports_file, news_port, time_port)
    log(f"feed server: http://127.0.0.1:{news_port}{FEED_PATH} "
        f"(the top story changes every {args.top_story_seconds:g} s)")
    log(f"Daytime server: 127.0.0.1 port {time_port}")

    shown = newsroom.top_index()
    while not stop.wait(1.0):
        if newsroom.top_index() != shown:
            shown = newsroom.top_index()
            log(f"newsroom: new top story: {stories.TOP_STORIES[shown][2]}")
    feed.shutdown()
    daytime.shutdown()
    log(f"servers stopped after {count(feed.downloads, 'feed download')} and "
        f"{count(daytime.answers, 'time answer')}")


if __name__ == "__main__":
    main()
