"""The ticker on a Wayland desktop: a real compositor (weston, headless) with its X server
(Xwayland) and Qt's Wayland plug-in installed, the session's variables set as a desktop sets
them. Where an X server is there, the bar is an X11 window docked on the bottom edge, as on an
X11 desktop; where the session has none, or the user chose Wayland for Qt programs, the
ticker starts all the same and says once on its standard error that the bar cannot dock."""

import ctypes
import os
import signal
import subprocess
import unittest

from demo.desktop import wait_for
from harness import STORIES, TITLE_PREFIX, Desktop, docked

TIMEOUT = 15  # seconds within which what the test waits for comes even on a busy machine
SOCKET = "wayland-ticker"  # the compositor's socket, in the desktop's runtime folder
CANNOT_DOCK = "vornic-ticker: running on Wayland"  # how the ticker's one message begins
QT_WAYLAND_PLUGIN = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"
PR_SET_PDEATHSIG = 1


def end_with_this_process():
    """In a child before it runs: it is ended (SIGTERM) when the test's process dies, so that
    no compositor outlives a test that was killed."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class WaylandDesktop(Desktop):
    """A harness desktop whose screen is a headless weston's, with its Xwayland as the X server
    when `x_server` is true (DISPLAY names it, as a Wayland desktop names its Xwayland), and
    none otherwise. Its programs see the variables a Wayland desktop session sets, and no
    QT_QPA_PLATFORM unless `environment` gives one."""

    def __init__(self, x_server=True, environment=None):
        super().__init__(1024, 640, environment=environment)
        self.x_server_wanted = x_server

    def _start_x(self):
        for tool, package in (("weston", "weston"), ("Xwayland", "xwayland")):
            if not any(os.access(os.path.join(folder, tool), os.X_OK)
                       for folder in os.environ.get("PATH", "").split(os.pathsep)):
                raise RuntimeError(f"{tool} is not installed (Debian package {package})")
        if not os.path.exists(QT_WAYLAND_PLUGIN):
            raise RuntimeError("Qt's Wayland plug-in is not installed (Debian package "
                               "qt6-wayland)")
        log = os.path.join(self.root, "weston.log")
        args = ["weston", "--backend=headless-backend.so", f"--socket={SOCKET}",
                f"--width={self.width}", f"--height={self.height}", "--idle-time=0",
                f"--log={log}"]
        if self.x_server_wanted:
            args.append("--xwayland")
        self._spawn(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL, preexec_fn=end_with_this_process)

        def ready():
            if not os.path.exists(os.path.join(self.runtime, SOCKET)):
                return None
            if not self.x_server_wanted:
                return True
            with open(log, errors="replace") as f:
                for line in f:
                    if "xserver listening on display" in line:
                        return line.rsplit(" ", 1)[1].strip()
            return None
        found = wait_for(ready, TIMEOUT, what="the compositor (weston) and its Xwayland")
        self.display = found if self.x_server_wanted else None

    def env(self):
        env = super().env()
        env.pop("QT_QPA_PLATFORM")
        env.update({"XDG_SESSION_TYPE": "wayland", "WAYLAND_DISPLAY": SOCKET,
                    "XDG_CURRENT_DESKTOP": "weston", "XDG_SESSION_DESKTOP": "weston"})
        if not self.display:
            env.pop("DISPLAY")
        env.update(self.environment)
        return env

    def ticker_says(self):
        """What the ticker wrote on its standard output and error so far."""
        with open(self.ticker_log, errors="replace") as f:
            return f.read()


class Wayland(unittest.TestCase):
    """The ticker on a Wayland session."""

    def test_with_xwayland_the_bar_is_an_x11_window_docked_on_the_bottom_edge(self):
        with WaylandDesktop() as d:
            d.feed.serve(STORIES)
            d.start_ticker()
            bar = d.bar_window(timeout=TIMEOUT)
            wait_for(lambda: d.geometry(bar) == docked(d.workarea), TIMEOUT,
                     what="the bar on the bottom edge of Xwayland's screen")
            wait_for(lambda: d.title(bar).startswith(TITLE_PREFIX), TIMEOUT,
                     what="the first download")
            self.assertEqual(d.geometry(bar), (0, 640 - 67, 1024, 67))
            self.assertNotIn(CANNOT_DOCK, d.ticker_says())

    def test_without_an_x_server_or_with_wayland_chosen_it_starts_and_says_so_once(self):
        cases = (
            ("a Wayland session without an X server", False, {}),
            ("the user chose Wayland for Qt programs", True, {"QT_QPA_PLATFORM": "wayland"}),
        )
        for name, x_server, environment in cases:
            with self.subTest(name), WaylandDesktop(x_server, environment) as d:
                d.feed.serve(STORIES)
                ticker = d.start_ticker()
                wait_for(lambda: d.feed.requests, TIMEOUT, what="the first download")
                self.assertIsNone(ticker.poll(), "the ticker runs")
                self.assertEqual(d.ticker_says().count(CANNOT_DOCK), 1, d.ticker_says())
                if x_server:
                    self.assertEqual(d.windows(ticker.pid), [], "no X11 window")


if __name__ == "__main__":
    unittest.main()
