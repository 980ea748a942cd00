"""The ticker behind a proxy: a copy of it built for a feed server whose name, news.behind-proxy.test,
only a real proxy on the loopback knows (tinyproxy, with a hosts file of its own in a mount
namespace of its own), run with the proxy the desktop's environment names. Through an open
proxy the feed arrives; the host that no_proxy names goes direct, where its name is unknown;
a proxy that asks for a password ends the download as a failure that leaves the feed copy as it
was and tells the user nothing."""

import os
import socket
import subprocess
import tempfile
import unittest

from demo.desktop import wait_for
from harness import NO_NEWS_TITLE, STORIES, TITLE_PREFIX, Desktop

PROXY_BINARY = os.environ.get("TICKER_E2E_PROXY_BINARY", "")
ONLY_HOST = "news.behind-proxy.test"  # the feed server's name, which only the proxy knows
TIMEOUT = 15  # seconds within which what the test waits for comes even on a busy machine
OLD_FEED_COPY = b"Old Story\r\nhttp://news.vornic.test/old\r\nKept as it was.\r\n"


class Proxy:
    """A tinyproxy on a free loopback port that resolves ONLY_HOST to 127.0.0.1, asking for a
    password when `password` is true; `address` is its host:port, `log()` what it noted."""

    def __init__(self, password=False):
        self.password = password
        self.folder = tempfile.mkdtemp(prefix="ticker-proxy-")
        self.process = None
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            self.port = s.getsockname()[1]
        self.address = f"127.0.0.1:{self.port}"

    def __enter__(self):
        for tool, package in (("tinyproxy", "tinyproxy-bin"), ("unshare", "util-linux")):
            if subprocess.run(["sh", "-c", f"command -v {tool}"],
                              capture_output=True).returncode != 0:
                raise RuntimeError(f"{tool} is not installed (Debian package {package})")
        hosts = os.path.join(self.folder, "hosts")
        with open(hosts, "w") as f:
            f.write(f"127.0.0.1 localhost\n127.0.0.1 {ONLY_HOST}\n")
        config = os.path.join(self.folder, "tinyproxy.conf")
        with open(config, "w") as f:
            f.write(f"Port {self.port}\nListen 127.0.0.1\nTimeout 30\nLogLevel Connect\n"
                    "ConnectPort 443\n")
            if self.password:
                f.write("BasicAuth ticker not-given\n")
        self.log_path = os.path.join(self.folder, "tinyproxy.log")
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                ["unshare", "--mount", "--", "sh", "-c",
                 'mount --bind "$1" /etc/hosts && exec tinyproxy -d -c "$2"', "sh", hosts,
                 config], stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)

        def answers():
            if self.process.poll() is not None:
                raise RuntimeError(f"the proxy ended: {self.log()}")
            with socket.socket() as s:
                return s.connect_ex(("127.0.0.1", self.port)) == 0
        wait_for(answers, TIMEOUT, what="the proxy (tinyproxy)")
        return self

    def __exit__(self, *exc):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(15)
        subprocess.run(["rm", "-rf", self.folder], check=False)
        return False

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()


class ProxyDesktop(Desktop):
    """A harness desktop that runs the copy of the ticker built for ONLY_HOST."""

    def start_ticker(self, settings=None):
        if not PROXY_BINARY:
            raise RuntimeError("TICKER_E2E_PROXY_BINARY is not set: run the end-to-end tests "
                               "with ctest (ctest --test-dir BUILD -L e2e)")
        return super(Desktop, self).start_ticker(PROXY_BINARY, settings)


class BehindAProxy(unittest.TestCase):
    """The ticker with the proxy the desktop's environment names."""

    def test_the_feed_comes_through_the_proxy_that_http_proxy_names(self):
        with Proxy() as proxy, ProxyDesktop(environment={
                "http_proxy": f"http://{proxy.address}"}) as d:
            d.feed.serve(STORIES)
            d.start_ticker()
            bar = d.bar_window()
            wait_for(lambda: d.title(bar) == TITLE_PREFIX + STORIES[0][0], TIMEOUT,
                     what="the feed through the proxy")
            self.assertIn(f"GET http://{ONLY_HOST}:", proxy.log())

    def test_a_download_the_proxy_does_not_carry_fails_and_keeps_the_feed_copy(self):
        cases = (
            ("the feed's host in no_proxy, unknown without the proxy", False,
             {"no_proxy": ONLY_HOST}, False),
            ("a proxy that asks for a password", True, {}, True),
        )
        for name, password, environment, reaches_proxy in cases:
            with self.subTest(name), Proxy(password) as proxy, ProxyDesktop(environment={
                    "http_proxy": f"http://{proxy.address}", **environment}) as d:
                d.feed.serve(STORIES)
                with open(d.program_file("news.txt"), "wb") as f:
                    f.write(OLD_FEED_COPY)
                ticker = d.start_ticker()
                bar = d.bar_window()
                # The first download comes at the first time answer; the second query five
                # seconds later finds the ticker past it.
                wait_for(lambda: len(d.daytime.times) >= 2, TIMEOUT,
                         what="the time query after the first download")
                self.assertEqual(d.title(bar), NO_NEWS_TITLE)
                self.assertEqual(d.read_program_file("news.txt"), OLD_FEED_COPY)
                self.assertEqual(d.feed.requests, [])
                self.assertEqual(ONLY_HOST in proxy.log(), reaches_proxy, proxy.log())
                self.assertEqual(d.windows(ticker.pid), [bar], "no message for the user")


if __name__ == "__main__":
    unittest.main()
