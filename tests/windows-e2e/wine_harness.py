"""The harness of the Windows end-to-end tests: the Windows build of the ticker under Wine.

A test's `Desktop` is the demo's Wine desktop (demo/wine.py: a private X server with a work
area, a sound server with a null sink that can be recorded, a home, Wine in the tests' own
throwaway prefix, links going to a recording browser) with the demo's feed and Daytime
servers (demo/world.py) on the loopback ports the Windows end-to-end build was made for. It
borrows the Linux end-to-end harness's looks (tests/e2e/harness.py): the bar's points and
colours, screenshots kept in the artifacts folder, drags as a person makes them.
"""

import os

import harness
from demo import wine, world

# The Wine prefix of these tests, made by the first test and kept for the others.
PREFIX = os.environ.get("TICKER_E2E_WINEPREFIX", "")
# The installer of the Windows build (vornic-ticker-setup.exe).
SETUP = os.environ.get("TICKER_E2E_SETUP", "")


def required(value, name):
    """`value`, unless it is empty: then the tests were not started by ctest."""
    if not value:
        raise RuntimeError(f"{name} is not set: run these tests with ctest (ctest --test-dir "
                           "BUILD-win32 -L windows-e2e), which sets it for the Windows build")
    return value


class Desktop(wine.WineDesktop):
    """A private desktop with the Windows ticker under Wine, the feed server (`feed`) and the
    Daytime server (`daytime`) on the ports of the Windows end-to-end build."""

    ROOT_PREFIX = "ticker-wine-e2e-"
    PROGRAM_FOLDER = "app"
    SINK = "ticker_sink"

    def __init__(self, *args, **kwargs):
        news_port = harness.port_setting("TICKER_E2E_NEWS_PORT")
        time_port = harness.port_setting("TICKER_E2E_TIME_PORT")
        super().__init__(required(PREFIX, "TICKER_E2E_WINEPREFIX"), *args, **kwargs)
        self.feed = world.FeedServer(news_port)
        self.daytime = world.DaytimeServer(time_port)
        self.shots = 0

    def start(self):
        for server, variable in ((self.feed, "TICKER_E2E_NEWS_PORT"),
                                 (self.daytime, "TICKER_E2E_TIME_PORT")):
            try:
                server.start()
            except world.PortTaken as taken:
                raise world.PortTaken(
                    f"{taken}. The Windows end-to-end build of the ticker is made for this "
                    f"port: configure the Windows build with another one, -D{variable}=PORT, "
                    "or end what holds it.") from None
        super().start()

    def stop(self):
        super().stop()
        self.feed.stop()
        self.daytime.stop()

    def start_ticker(self, settings=None):
        """Starts the Windows end-to-end build under Wine (see `wine.WineDesktop`)."""
        return super().start_ticker(required(harness.BINARY, "TICKER_E2E_BINARY"), settings)

    # What the Linux harness's desktop does the same way here.
    bar_window = harness.Desktop.bar_window
    screenshot = harness.Desktop.screenshot
    wait_change = harness.Desktop.wait_change
    drag = harness.Desktop.drag
