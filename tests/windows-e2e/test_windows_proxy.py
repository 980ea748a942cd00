"""The Windows program behind a proxy, under Wine: a copy built for news.behind-proxy.test, a
name that only a real proxy on the loopback knows (tinyproxy, as in the Linux test), with the
proxy set where Windows keeps the user's Internet settings, the connection settings' record
that Internet Options writes (DefaultConnectionSettings under the user's Internet Settings
Connections key). Through an open proxy the feed arrives; a proxy that asks for a password
leaves the bar without news and tells the user nothing."""

import os
import struct
import unittest

from demo.desktop import wait_for
from harness import NO_NEWS_TITLE, STORIES, TITLE_PREFIX
from test_proxy import ONLY_HOST, Proxy
from wine_harness import Desktop, required

PROXY_BINARY = os.environ.get("TICKER_E2E_PROXY_BINARY", "")
TIMEOUT = 20  # seconds within which what a test waits for comes, even on a busy machine
CONNECTIONS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections"
RECORD = "DefaultConnectionSettings"


def proxy_record(proxy):
    """The connection settings' record of "Use a proxy server" `proxy` (host:port), without a
    bypass list, script or detection, as `reg add` takes it in hexadecimal: its version, a
    count of changes, the flags (direct, proxy), then each text after its length."""
    record = struct.pack("<III", 0x46, 1, 0x1 | 0x2)
    for text in (proxy.encode("ascii"), b"", b""):
        record += struct.pack("<I", len(text)) + text
    return (record + bytes(32)).hex()


class ProxyDesktop(Desktop):
    """A Windows desktop that runs the copy of the ticker built for ONLY_HOST."""

    def start_ticker(self, settings=None):
        return super(Desktop, self).start_ticker(
            required(PROXY_BINARY, "TICKER_E2E_PROXY_BINARY"), settings)


class WindowsBehindAProxy(unittest.TestCase):
    """The Windows ticker with the proxy of the user's Internet settings."""

    def test_the_feed_comes_through_the_proxy_and_a_password_proxy_carries_nothing(self):
        cases = (
            ("an open proxy", False),
            ("a proxy that asks for a password", True),
        )
        for name, password in cases:
            with self.subTest(name), Proxy(password) as proxy, ProxyDesktop() as d:
                d.feed.serve(STORIES)
                d.reg(["add", CONNECTIONS, "/v", RECORD, "/t", "REG_BINARY", "/d",
                       proxy_record(proxy.address), "/f"])
                try:
                    ticker = d.start_ticker()
                    bar = d.bar_window(timeout=TIMEOUT)
                    if password:
                        wait_for(lambda: len(d.daytime.times) >= 2, TIMEOUT,
                                 what="the time query after the first download")
                        self.assertEqual(d.title(bar), NO_NEWS_TITLE)
                        self.assertEqual(d.feed.requests, [])
                        self.assertEqual(d.windows(ticker.pid), [bar], "no message for the user")
                    else:
                        wait_for(lambda: d.title(bar) == TITLE_PREFIX + STORIES[0][0], TIMEOUT,
                                 what="the feed through the proxy")
                    self.assertIn(f"GET http://{ONLY_HOST}:", proxy.log())
                finally:
                    d.reg(["delete", CONNECTIONS, "/v", RECORD, "/f"], check=False)


if __name__ == "__main__":
    unittest.main()
