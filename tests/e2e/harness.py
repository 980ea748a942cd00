"""One harness for the ticker's end-to-end tests.

It builds on the demo's private desktop (demo/desktop.py: a private X server with a work
area, a private PulseAudio server with a null sink that can be recorded, a home folder
with its own XDG folders and a recording browser, the ticker copied into a fresh program
folder). A test's `Desktop` adds the demo's feed server and Daytime server (demo/world.py),
which the test scripts, on the loopback ports that the end-to-end build of the ticker was
made for; it keeps its screenshots in the artifacts folder and looks at what only tests
need. Tests wait for events with deadlines, never for fixed sleeps.

What a test can look at: the bar's window (geometry, title, ICCCM and EWMH state,
the pointer shown over it), screenshots of the screen or of a part of it, the files
of the program folder, the links the browser was handed, the requests the servers
saw, and the sound that reached the null sink (with the alert found in it). What it
can do: click, drag, press keys as a person would (modifiers held until the key is
up), change the work area, script the servers, and start a small window manager
(openbox) for what only a window manager does, such as minimising.
"""

import hashlib
import os
import subprocess
import time

from demo import desktop, world
from demo.desktop import BAR_HEIGHT, Recording, load_png, wait_for

BINARY = os.environ.get("TICKER_E2E_BINARY", "")
ARTIFACTS = os.environ.get("TICKER_E2E_ARTIFACTS", "")
RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")
ALERT_WAV = os.path.join(RESOURCES, "sounds", "breakingnews.wav")
ALERT_FILE_SIZE = 802840  # bytes of the alert's file, which the ticker writes as it is

TITLE_PREFIX = "Vornic News: Top Story: "  # the window's title once a feed has arrived
NO_NEWS_TITLE = "Vornic Desktop Ticker"  # the window's title before that

BAR_COLOUR = (15, 32, 63)  # the headline band
DESCRIPTION_COLOUR = (20, 56, 104)  # the description band and the window's background
HEADLINE_BAND = 46  # rows of the headline band; the description band lies below it
BANDS_LEFT = 65  # the bands start right of the name plate
LOGO_ROWS = 45  # rows of the logo picture; the name plate lies below it
LOGO_COLUMN = 65  # the logo picture is 67 wide; the headline band covers its last 2 columns
COLLAPSED_WIDTH = 65  # the collapsed bar: the logo and the name plate only
NAMEPLATE = (0, LOGO_ROWS, 65, 22)  # the name plate on the bar: x, y, width, height
BUTTONS = (("collapse", 0), ("minimise", 15), ("close", 30))  # picture, left; all at top 0
BUTTON_SIZE = 10
HAND_HOT_SPOT = (5, 0)  # the fingertip of the hand pointer, in logical pixels

# Points on the bar, in pixels from its top-left corner.
COLLAPSE_BUTTON = (5, 5)  # the expand button takes its place on the collapsed bar
MINIMISE_BUTTON = (20, 5)
CLOSE_BUTTON = (34, 4)
LOGO = (50, 20)  # opens the settings dialog
NAMEPLATE_POINT = (30, 55)  # opens the maker's site; its tool-tip shows by the pointer
HEADLINE = (150, 20)  # opens the story on show

# The heartbeat: one count a second from start-up; a time query at count 0 and every five
# counts; the first download at the first time answer, the second at count 31.
TIME_QUERY_EVERY = 5
SECOND_DOWNLOAD = 31
QUERIES_BEFORE_SECOND_DOWNLOAD = SECOND_DOWNLOAD // TIME_QUERY_EVERY + 1  # counts 0, 5 ... 30

# How far a time that the ticker keeps may stray here, in seconds. The scenario tests pin
# the exact times on a virtual clock; on a busy machine these tests check the order of what
# happens and its times within generous bounds.
TIME_SLACK = 1.5

# Five stories in the feed's four-line layout: (title, link, description).
STORIES = [
    ("Harbour bridge reopens after storm repairs", "http://news.vornic.test/story/1001",
     "Engineers finished two days early &#38; traffic is flowing again."),
    ("Council approves twelve kilometres of cycle lanes", "http://news.vornic.test/story/1002",
     "Work on the <strong>first</strong> stretch starts in May.<br />Parking stays as it is."),
    ("City orchestra announces free summer concerts", "http://news.vornic.test/story/1003",
     "Six evenings in the park, the first on the longest day of the year."),
    ("Rail strike called off after overnight talks", "http://news.vornic.test/story/1004",
     "Trains run to the normal timetable from tomorrow morning."),
    ("Museum opens its new maritime wing", "http://news.vornic.test/story/1005",
     "The wing shows the city&#8217;s ships from four centuries."),
]


def picture(name, scale=1):
    """One of the ticker's pictures, resources/pictures/NAME.png, or at `scale` 2 the one
    drawn at twice the size, NAME@2x.png."""
    suffix = "@2x" if scale == 2 else ""
    return load_png(os.path.join(RESOURCES, "pictures", f"{name}{suffix}.png"))


def nameplate(scale=1):
    """The pixels the name plate should show, at `scale` device pixels to the logical pixel."""
    return picture("nameplate", scale).region(0, 0, *(scale * v for v in NAMEPLATE[2:]))


def logo_with_buttons(first_button="collapse", scale=1):
    """The pixels the logo column's top should show, at `scale` device pixels to the logical
    pixel: the logo, its first 65 columns, with the three buttons over its top-left corner."""
    logo = picture("logo", scale)
    width, size = LOGO_COLUMN * scale, BUTTON_SIZE * scale
    rows = [bytearray(logo.region(0, y, width, 1)) for y in range(LOGO_ROWS * scale)]
    for name, left in ((first_button, 0),) + BUTTONS[1:]:
        button = picture(name, scale)
        for y in range(size):
            rows[y][left * scale * 3:(left * scale + size) * 3] = button.region(0, y, size, 1)
    return b"".join(bytes(r) for r in rows)


def hand_pointer(scale=1):
    """The hand pointer as the X server shows it at `scale` device pixels to the logical
    pixel: its picture's size and pixels as premultiplied ARGB, its hot spot on the
    fingertip, in the picture's pixels."""
    suffix = "@2x" if scale == 2 else ""
    hand = os.path.join(RESOURCES, "pointer", f"hand{suffix}.png")
    data = subprocess.run(["convert", hand, "-depth", "8", "rgba:-"], capture_output=True,
                          check=True).stdout
    pixels = []
    for i in range(0, len(data), 4):
        r, g, b, a = data[i:i + 4]
        pixels.append((a << 24) | (r * a // 255 << 16) | (g * a // 255 << 8) | b * a // 255)
    size = 32 * scale
    return (size, size, HAND_HOT_SPOT[0] * scale, HAND_HOT_SPOT[1] * scale, tuple(pixels))


def port_setting(name):
    """The port that the environment variable `name` gives, set by the tests' CMake
    configuration as the end-to-end build of the ticker was built for it."""
    value = os.environ.get(name, "")
    if not value.isdigit() or not 0 < int(value) < 65536:
        raise RuntimeError(f"{name} is {value!r}, not a port: run the end-to-end tests with "
                           "ctest (ctest --test-dir BUILD -L e2e), which sets it as the "
                           "end-to-end build of the ticker was built")
    return int(value)


def docked(workarea):
    """The geometry of the bar docked on a work area's bottom edge: (x, y, width, height)."""
    x, y, w, h = workarea
    return (x, y + h - BAR_HEIGHT, w, BAR_HEIGHT)


def queries_before(daytime, moment):
    """How many time queries the Daytime server `daytime` saw before `moment`
    (time.monotonic())."""
    return sum(1 for t in daytime.times if t < moment)


def snapshot(folder):
    """Every file under `folder` with its checksum: compare two to see that nothing changed."""
    files = {}
    for base, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = hashlib.sha256(f.read()).hexdigest()
    return files


# --- what only tests look at ----------------------------------------------------------------------

def sound_span(samples, threshold=16):
    """(first, last) second of a recording's `samples` that holds a sample louder than
    `threshold`, or None when it is silent throughout."""
    loud = [i for i, s in enumerate(samples) if abs(s) > threshold]
    if not loud:
        return None
    return loud[0] / 2 / Recording.RATE, (loud[-1] + 1) / 2 / Recording.RATE


def find_clip(samples, clip, frames=4410):
    """The second of a recording's `samples` at which the opening `frames` frames of
    `clip` (from its first sound on) appear sample for sample, or None."""
    first = next((i for i, s in enumerate(clip) if s), None)
    if first is None:
        return None
    first -= first % 2
    needle = clip[first:first + 2 * frames].tobytes()
    at = samples.tobytes().find(needle)
    while at >= 0 and at % 4:
        at = samples.tobytes().find(needle, at + 1)
    return None if at < 0 else at / 4 / Recording.RATE


# --- the desktop ----------------------------------------------------------------------------------

class Desktop(desktop.Desktop):
    """A private desktop for one test, with the feed server (`feed`) and the Daytime
    server (`daytime`) on the ports the end-to-end build of the ticker asks. When another
    program holds one of them, starting the desktop fails with `world.PortTaken`, which
    names the port and how to choose others."""

    ROOT_PREFIX = "ticker-e2e-"
    PROGRAM_FOLDER = "app"
    SINK = "ticker_sink"

    def __init__(self, *args, **kwargs):
        news_port = port_setting("TICKER_E2E_NEWS_PORT")
        time_port = port_setting("TICKER_E2E_TIME_PORT")
        super().__init__(*args, **kwargs)
        self.feed = world.FeedServer(news_port)
        self.daytime = world.DaytimeServer(time_port)
        self.shots = 0

    def start(self):
        # The servers first: a port that another program holds ends the test at once.
        for server, variable in ((self.feed, "TICKER_E2E_NEWS_PORT"),
                                 (self.daytime, "TICKER_E2E_TIME_PORT")):
            try:
                server.start()
            except world.PortTaken as taken:
                raise world.PortTaken(
                    f"{taken} (the end-to-end tests of another build folder, or another "
                    f"program?). The end-to-end build of the ticker is made for this port: "
                    f"configure the build with another one, -D{variable}=PORT, or end what "
                    "holds it.") from None
        super().start()

    def stop(self):
        super().stop()
        self.feed.stop()
        self.daytime.stop()

    def start_ticker(self, settings=None):
        """Starts the end-to-end build of the ticker (see `desktop.Desktop.start_ticker`)."""
        return super().start_ticker(BINARY, settings)

    def second_copy(self, timeout):
        """Starts a second copy of the ticker while the first runs, waits until it has ended
        (within `timeout` seconds) and returns the windows it showed meanwhile."""
        second = self.start_ticker()
        seen = []

        def ended():
            seen.extend(self.windows(second.pid))
            return second.poll() is not None
        wait_for(ended, timeout, interval=0.02, what="the second copy to end")
        return seen

    def bar_window(self, timeout=10):
        """The bar's window id, once it is shown."""
        return self.wait_window(timeout=timeout, what="the bar window")

    def screenshot(self, name=None, region=None):
        """The screen now, or the `region` (x, y, width, height) of it; a region's pixels
        count from its own top-left corner. Kept in the artifacts folder when one is set."""
        picture = self.grab(*(region or (0, 0, self.width, self.height)))
        if ARTIFACTS:
            os.makedirs(ARTIFACTS, exist_ok=True)
            self.shots += 1
            picture.save(os.path.join(ARTIFACTS, name or f"shot-{self.shots}.png"))
        return picture

    def wait_change(self, region, pixels, timeout, interval=0.03, what="a change"):
        """Waits until `region` shows other pixels than `pixels`; returns the
        time.monotonic() at which it was first seen changed, and what it showed."""
        deadline = time.monotonic() + timeout
        while True:
            now = self.grab(*region)
            if now.pixels != pixels:
                return time.monotonic(), now
            if time.monotonic() > deadline:
                raise TimeoutError(f"timed out after {timeout} s waiting for {what}: "
                                   f"region {region} unchanged")
            time.sleep(interval)

    def drag(self, x0, y0, x1, y1, steps=10, before_release=None):
        """Presses the left button at (x0, y0), moves to (x1, y1) in `steps` steps, calls
        `before_release()` when given, and lets the button go."""
        self.x(["xdotool", "mousemove", str(x0), str(y0), "mousedown", "1"])
        try:
            for i in range(1, steps + 1):
                self.x(["xdotool", "mousemove", str(x0 + (x1 - x0) * i // steps),
                        str(y0 + (y1 - y0) * i // steps)])
            if before_release:
                before_release()
        finally:
            self.x(["xdotool", "mouseup", "1"])

    def start_window_manager(self):
        """Starts openbox on this desktop and waits until it manages windows. Openbox
        publishes its own _NET_WORKAREA (the screen less the struts of docked windows),
        replacing the one this desktop set."""
        self._spawn(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
        wait_for(lambda: "window id" in self.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                               check=False), 15, what="the window manager")

    def wm_state(self, window):
        """The ICCCM WM_STATE a window manager gave the window: "Normal", "Iconic",
        "Withdrawn", or None when it has none."""
        out = self.x(["xprop", "-id", str(window), "WM_STATE"], check=False)
        for line in out.splitlines():
            if "window state:" in line:
                return line.split(":", 1)[1].strip()
        return None

    def net_wm_state(self, window):
        """The EWMH _NET_WM_STATE atoms of the window, as a set of names."""
        out = self.x(["xprop", "-id", str(window), "_NET_WM_STATE"], check=False)
        if "=" not in out:
            return set()
        return {a.strip() for a in out.split("=", 1)[1].split(",") if a.strip()}

    def map_state(self, window):
        """"IsViewable", "IsUnMapped" or "IsUnviewable"."""
        for line in self.x(["xwininfo", "-id", str(window)]).splitlines():
            if "Map State:" in line:
                return line.split(":", 1)[1].strip()
        return None

    def sink_inputs(self):
        """The streams playing into the sound server, one line each."""
        return [line for line in self.x(["pactl", "list", "short", "sink-inputs"]).splitlines()
                if line.strip()]

    def pointer_image(self):
        """The pointer as the X server shows it now: (width, height, hot x, hot y, ARGB
        pixels as a tuple of ints)."""
        return self.xconn().cursor_image()
