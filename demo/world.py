"""The demo world: a Vornic News feed server and a Daytime time server on 127.0.0.1.

Usage: python3 -m demo.world PORTS_FILE [--top-story-seconds N]
(from the repository's root, or with it on PYTHONPATH)

Both servers bind to free ports; once both listen, PORTS_FILE is written (atomically) as
shell assignments, NEWS_PORT=... and TIME_PORT=..., for the build of the ticker. The
servers then run until SIGTERM or SIGINT, logging what they serve on standard error.

The feed, http://127.0.0.1:NEWS_PORT/news/rss.php, is RSS with each item's "<item>",
title, link and description on four consecutive lines, as the ticker reads it. Its top
story changes every N seconds (default 180), so a ticker left running sees breaking news.
The Daytime server answers every connection with the national time service's
fixed-column line for the real UTC time, then closes it.

The end-to-end tests and the benchmarks run the same servers and script them: a
`FeedServer` serves what it is told, with the status it is told, at once, late or never,
and notes every request; a `DaytimeServer` tells the time, or what it is told, or
nothing at all, and notes every connection. `rss()` writes a feed.
"""

import argparse
import datetime
import email.utils
import errno
import http.server
import os
import signal
import socketserver
import sys
import threading
import time

from demo import stories

HOST = "127.0.0.1"
FEED_PATH = "/news/rss.php"
SILENT_SECONDS = 60  # how long a silent server keeps a connection open without a word


def count(n, thing):
    """`n` things in words: "1 answer", "2 answers"."""
    return f"{n} {thing}" if n == 1 else f"{n} {thing}s"


def log(message):
    """Writes `message` to standard error with the time of day."""
    stamp = time.strftime("%H:%M:%S")
    print(f"[{stamp}] {message}", file=sys.stderr, flush=True)


# --- what the servers say -------------------------------------------------------------------------

def rss(items, when=None):
    """The bytes of a feed of `items`, each (title, link, description): RSS 2.0, one element
    a line, "<item>" and the title, link and description lines of each item consecutive.
    `when` (default now) dates the feed; each item is seven minutes older than the one
    before it."""
    when = when or datetime.datetime.now(datetime.timezone.utc)
    lines = [
        '<?xml version="1.0" encoding="ISO-8859-1"?>',
        '<rss version="2.0">',
        "<channel>",
        "<title>Vornic News</title>",
        f"<link>{stories.SITE}/</link>",
        "<description>Top stories from Vornic News</description>",
        "<language>en</language>",
        f"<lastBuildDate>{email.utils.format_datetime(when)}</lastBuildDate>",
    ]
    for number, (title, link, description) in enumerate(items):
        published = email.utils.format_datetime(when - datetime.timedelta(minutes=7 * number))
        lines += [
            "<item>",
            f"<title>{title}</title>",
            f"<link>{link}</link>",
            f"<description>{description}</description>",
            f"<pubDate>{published}</pubDate>",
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


class Newsroom:
    """Which stories lead the demo feed at a moment: the top story turns over every
    `period` seconds, counted from `start`. `feed()` makes the feed's body for a
    `FeedServer` and logs each download."""

    def __init__(self, period, start=None):
        self.period = period
        self.start = time.monotonic() if start is None else start
        self.downloads = 0
        self.last_top = None

    def top_index(self, now=None):
        now = time.monotonic() if now is None else now
        return int((now - self.start) // self.period) % len(stories.TOP_STORIES)

    def items(self, now=None):
        """The feed's items in order, (title, link, description): the current top story,
        then the others."""
        leading = [stories.TOP_STORIES[self.top_index(now)]] + stories.STORIES
        return [(title, f"{stories.SITE}/{section}/{slug}", description)
                for section, slug, title, description in leading]

    def feed(self):
        """The feed's body now, noted in the log as a download."""
        items = self.items()
        self.downloads += 1
        top = items[0][0]
        news = " (a new top story)" if self.last_top not in (None, top) else ""
        self.last_top = top
        log(f"feed: download {self.downloads}, {len(items)} stories, top story: {top}{news}")
        return rss(items)


# --- the servers ----------------------------------------------------------------------------------

class PortTaken(RuntimeError):
    """A server's port on 127.0.0.1 is held by another program."""


class _Server:
    """A server on 127.0.0.1 that runs on threads of its own between `start()` and
    `stop()`, or in a `with` block. `port` 0 takes a free port; the port it got is kept,
    so that a server stopped and started again comes back where it was."""

    WHAT = "a server"

    def __init__(self, port=0):
        self.port = port
        self._server = None
        self._stop = threading.Event()

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def _server_class(self):
        raise NotImplementedError

    def start(self):
        """Listens on the port; raises `PortTaken` when another program holds it."""
        self._stop.clear()
        try:
            self._server = self._server_class()((HOST, self.port), self._handler_class())
        except OSError as error:
            if error.errno == errno.EADDRINUSE:
                raise PortTaken(f"{self.WHAT} cannot listen on {HOST} port {self.port}: "
                                "another program holds it") from None
            raise
        self.port = self._server.server_address[1]
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def stop(self):
        """Stops listening and lets every connection that waits go."""
        if self._server:
            self._stop.set()
            self._server.shutdown()
            self._server.server_close()
            self._server = None


class FeedServer(_Server):
    """HTTP on 127.0.0.1 that serves `body` at /news/rss.php (every other path is not
    found), or what `make_body()` returns at each request when that is set, with the HTTP
    status `status`. `mode` is "normal", "silent" (accepts a request and never answers),
    "slow" (answers after `delay` seconds) or "truncated" (announces the whole body, sends its
    first half and closes the connection); a request gets the mode, status and body of the
    moment it arrives. `requests` holds the (time.monotonic(), path) of every request."""

    WHAT = "the feed server"

    def __init__(self, port=0):
        super().__init__(port)
        self.body = rss([])
        self.make_body = None
        self.status = 200
        self.mode = "normal"
        self.delay = 0.0
        self.requests = []

    def serve(self, items):
        """Serves a feed of `items`, each (title, link, description), at once and with
        status 200."""
        self.body = rss(items)
        self.make_body = None
        self.status = 200
        self.mode = "normal"

    def _server_class(self):
        class Server(http.server.ThreadingHTTPServer):
            allow_reuse_address = True
            daemon_threads = True
        return Server

    def _handler_class(self):
        feed = self

        class Handler(http.server.BaseHTTPRequestHandler):
            server_version = "VornicNews/1.0"

            def do_GET(self):
                # What the request gets is decided as it arrives: a slow answer is the one
                # of its own time, whatever the server is told meanwhile.
                feed.requests.append((time.monotonic(), self.path))
                mode, status, delay = feed.mode, feed.status, feed.delay
                if mode == "silent":
                    feed._stop.wait(SILENT_SECONDS)
                    return
                found = self.path.split("?")[0] == FEED_PATH
                body = (feed.make_body() if feed.make_body else feed.body) if found else b""
                if mode == "slow":
                    feed._stop.wait(delay)
                if not found:
                    self.send_error(404, "No such page on this news server")
                    return
                try:
                    self.send_response(status)
                    self.send_header("Content-Type", "application/rss+xml; charset=ISO-8859-1")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    if mode == "truncated":
                        self.wfile.write(body[:len(body) // 2])
                        self.close_connection = True
                        return
                    self.wfile.write(body)
                except ConnectionError:
                    pass  # the client gave up: too slow, or too much

            def log_message(self, *args):
                pass

        return Handler


class DaytimeServer(_Server):
    """Daytime (RFC 867) on 127.0.0.1: every connection gets `reply()` (default: the real
    UTC time in the national time service's line) and is closed; while `silent` is true it
    is kept open without a word. `times` holds the time.monotonic() of every connection."""

    WHAT = "the Daytime server"

    def __init__(self, port=0):
        super().__init__(port)
        self.reply = daytime_line
        self.silent = False
        self.times = []

    def _server_class(self):
        class Server(socketserver.ThreadingTCPServer):
            allow_reuse_address = True
            daemon_threads = True
        return Server

    def _handler_class(self):
        daytime = self

        class Handler(socketserver.BaseRequestHandler):
            def handle(self):
                daytime.times.append(time.monotonic())
                if daytime.silent:
                    # Until the client gives up and closes, or the time runs out.
                    self.request.settimeout(SILENT_SECONDS)
                    try:
                        self.request.recv(1)
                    except OSError:
                        pass
                    return
                try:
                    self.request.sendall(daytime.reply())
                except ConnectionError:
                    pass  # the client has gone

        return Handler


# --- the demo -------------------------------------------------------------------------------------

def write_ports(path, news_port, time_port):
    """Writes the ports as shell assignments, all at once."""
    temporary = f"{path}.{os.getpid()}.tmp"
    with open(temporary, "w") as f:
        f.write(f"NEWS_PORT={news_port}\nTIME_PORT={time_port}\n")
    os.replace(temporary, path)


def main():
    """Runs the demo's servers as the command line says, until SIGTERM or SIGINT."""
    parser = argparse.ArgumentParser(prog="python3 -m demo.world",
                                     description=__doc__.split("\n\n")[0])
    parser.add_argument("ports_file")
    parser.add_argument("--top-story-seconds", type=float,
                        default=float(os.environ.get("DEMO_TOP_STORY_SECONDS", "180")))
    args = parser.parse_args()
    if args.top_story_seconds <= 0:
        parser.error("--top-story-seconds must be positive")

    newsroom = Newsroom(args.top_story_seconds)
    stop = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: stop.set())

    with FeedServer() as feed, DaytimeServer() as daytime:
        feed.make_body = newsroom.feed
        write_ports(args.ports_file, feed.port, daytime.port)
        log(f"feed server: http://{HOST}:{feed.port}{FEED_PATH} "
            f"(the top story changes every {args.top_story_seconds:g} s)")
        log(f"Daytime server: {HOST} port {daytime.port}")

        shown = newsroom.top_index()
        while not stop.wait(1.0):
            if newsroom.top_index() != shown:
                shown = newsroom.top_index()
                log(f"newsroom: new top story: {stories.TOP_STORIES[shown][2]}")
    log(f"servers stopped after {count(newsroom.downloads, 'feed download')} and "
        f"{count(len(daytime.times), 'time answer')}")


if __name__ == "__main__":
    main()
