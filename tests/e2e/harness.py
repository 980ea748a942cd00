"""One harness for the ticker's end-to-end tests.

A `Desktop` is a private X server (Xvfb, with a work area set on its root window),
a private PulseAudio server with a null sink that can be recorded, a scriptable
feed server and Daytime server on 127.0.0.1, and a home folder with its own XDG
folders and a recording browser. `Desktop.start_ticker()` copies the ticker into a
fresh program folder and starts it there. Tests wait for events with deadlines,
never for fixed sleeps.

What a test can look at: the bar's window (geometry, title, ICCCM and EWMH state,
the pointer shown over it), screenshots of the screen or of a part of it, the files
of the program folder, the links the browser was handed, the requests the servers
saw, and the sound that reached the null sink. What it can do: click, drag, press
keys as a person would (modifiers held until the key is up), change the work area,
script the servers, and start a small window manager (openbox) for what only a
window manager does, such as minimising.
"""

import array
import ctypes
import ctypes.util
import datetime
import http.server
import os
import shutil
import signal
import socket
import socketserver
import subprocess
import tempfile
import threading
import time

BINARY = os.environ.get("TICKER_E2E_BINARY", "")
NEWS_PORT = int(os.environ.get("TICKER_E2E_NEWS_PORT", "47801"))
TIME_PORT = int(os.environ.get("TICKER_E2E_TIME_PORT", "47813"))
ARTIFACTS = os.environ.get("TICKER_E2E_ARTIFACTS", "")
RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")
ALERT_WAV = os.path.join(RESOURCES, "sounds", "breakingnews.wav")

BAR_HEIGHT = 67
BAR_COLOUR = (15, 32, 63)  # the headline band
DESCRIPTION_COLOUR = (20, 56, 104)  # the description band and the window's background
WHITE = (255, 255, 255)
HEADLINE_BAND = 46  # rows of the headline band; the description band lies below it
BANDS_LEFT = 65  # the bands start right of the name plate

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


def wait_for(condition, timeout, interval=0.05, what="condition"):
    """Polls `condition` until it returns something true; returns that, or raises."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


# --- the feed server ---------------------------------------------------------------------------

def rss_feed(stories):
    """A feed in the four-line layout: "<item>", title, link and description lines."""
    lines = ['<?xml version="1.0" encoding="ISO-8859-1"?>', '<rss version="2.0">', "<channel>",
             "<title>Vornic News</title>"]
    for title, link, description in stories:
        lines += ["<item>", f"<title>{title}</title>", f"<link>{link}</link>",
                  f"<description>{description}</description>", "</item>"]
    lines += ["</channel>", "</rss>", ""]
    return "\n".join(lines).encode("latin-1")


class FeedServer:
    """HTTP on 127.0.0.1: serves `body` at /news/rss.php with `status`; `mode` may be
    "normal", "silent" (accepts, never answers) or "slow" (answers after `delay` s)."""

    def __init__(self, port=NEWS_PORT):
        self.port = port
        self.body = rss_feed([])
        self.status = 200
        self.mode = "normal"
        self.delay = 0.0
        self.requests = []
        self._server = None
        self._stop = threading.Event()

    def start(self):
        feed = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                feed.requests.append((time.monotonic(), self.path))
                if feed.mode == "silent":
                    feed._stop.wait(60)
                    return
                if feed.mode == "slow":
                    feed._stop.wait(feed.delay)
                if self.path != "/news/rss.php":
                    self.send_error(404)
                    return
                self.send_response(feed.status)
                self.send_header("Content-Type", "application/rss+xml")
                self.send_header("Content-Length", str(len(feed.body)))
                self.end_headers()
                self.wfile.write(feed.body)

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            allow_reuse_address = True
            daemon_threads = True

        self._stop.clear()
        self._server = Server(("127.0.0.1", self.port), Handler)
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def stop(self):
        if self._server:
            self._stop.set()
            self._server.shutdown()
            self._server.server_close()
            self._server = None

    def serve(self, stories):
        self.body = rss_feed(stories)
        self.status = 200
        self.mode = "normal"


def nist_line(when=None):
    """The national time service's Daytime line for `when` (UTC, default now)."""
    when = when or datetime.datetime.now(datetime.timezone.utc)
    mjd = (when.date() - datetime.date(1858, 11, 17)).days
    return (f"\n{mjd:05d} {when:%y-%m-%d %H:%M:%S} 00 0 0 350.0 UTC(NIST) * \n").encode("ascii")


class DaytimeServer:
    """Daytime (RFC 867) on 127.0.0.1: every connection gets `reply()` (default: the real
    UTC time in the fixed-column line) and is closed; `silent` keeps it open without a word."""

    def __init__(self, port=TIME_PORT):
        self.port = port
        self.reply = nist_line
        self.silent = False
        self.connections = 0
        self.times = []  # time.monotonic() of each connection
        self._server = None

    def start(self):
        daytime = self

        class Handler(socketserver.BaseRequestHandler):
            def handle(self):
                daytime.times.append(time.monotonic())
                daytime.connections += 1
                if daytime.silent:
                    self.request.settimeout(30)
                    try:
                        self.request.recv(1)
                    except OSError:
                        pass
                    return
                self.request.sendall(daytime.reply())

        class Server(socketserver.ThreadingTCPServer):
            allow_reuse_address = True
            daemon_threads = True

        self._server = Server(("127.0.0.1", self.port), Handler)
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def stop(self):
        if self._server:
            self._server.shutdown()
            self._server.server_close()
            self._server = None


# --- pictures ------------------------------------------------------------------------------------

class Picture:
    """A screenshot as RGB pixels."""

    def __init__(self, width, height, pixels, path):
        self.width, self.height, self.pixels, self.path = width, height, pixels, path

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def region(self, x, y, w, h):
        """The pixels of a rectangle, as a bytes object (for comparing regions)."""
        rows = []
        for row in range(y, y + h):
            i = (row * self.width + x) * 3
            rows.append(bytes(self.pixels[i:i + w * 3]))
        return b"".join(rows)

    def count(self, colour, x, y, w, h):
        return sum(1 for yy in range(y, y + h) for xx in range(x, x + w) if self.at(xx, yy) == colour)

    def colours(self, x, y, w, h):
        """The set of colours in a rectangle."""
        return {self.at(xx, yy) for yy in range(y, y + h) for xx in range(x, x + w)}

    def rows_with(self, predicate, x, y, w, h):
        """The rows (screen y) of a rectangle that hold a pixel for which `predicate` is true."""
        return [yy for yy in range(y, y + h)
                if any(predicate(self.at(xx, yy)) for xx in range(x, x + w))]


def load_png(path):
    """A PNG file as a `Picture` (through ImageMagick)."""
    data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True,
                          check=True, timeout=30).stdout
    width, height, pixels = parse_ppm(data)
    return Picture(width, height, pixels, path)


def parse_ppm(data):
    parts, pos = [], 0
    while len(parts) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[pos:end])
        pos = end
    pos += 1
    assert parts[0] == b"P6" and parts[3] == b"255", parts
    return int(parts[1]), int(parts[2]), data[pos:]


# --- X11 through the C library, for what the command-line tools cannot do -----------------------

class _XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessage), ("pad", ctypes.c_long * 24)]


def send_wm_delete(display_name, window):
    """Asks `window` to close as a window manager does (WM_DELETE_WINDOW)."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display_name.encode())
    if not dpy:
        raise RuntimeError(f"cannot open display {display_name}")
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event))
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class XConnection:
    """One open connection to an X server, for looks that must be quick (pixels of a
    small area many times a second) or that the command-line tools do not give."""

    def __init__(self, display_name):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.POINTER(_XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._x11 = x11
        self._dpy = x11.XOpenDisplay(display_name.encode())
        if not self._dpy:
            raise RuntimeError(f"cannot open display {display_name}")
        self._root = x11.XDefaultRootWindow(self._dpy)

    def close(self):
        if self._dpy:
            self._x11.XCloseDisplay(self._dpy)
            self._dpy = None

    def pixels(self, x, y, w, h):
        """The screen's pixels in a rectangle as RGB bytes, row by row (24-bit screens)."""
        image = self._x11.XGetImage(self._dpy, self._root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            raise RuntimeError("XGetImage failed")
        try:
            img = image.contents
            if img.bits_per_pixel != 32:
                raise RuntimeError(f"unexpected {img.bits_per_pixel} bits per pixel")
            raw = ctypes.string_at(img.data, img.bytes_per_line * h)
            rows = []
            for row in range(h):
                line = raw[row * img.bytes_per_line: row * img.bytes_per_line + w * 4]
                rgb = bytearray(w * 3)  # the pixels are B, G, R, pad in memory
                rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
                rows.append(bytes(rgb))
            return b"".join(rows)
        finally:
            self._x11.XDestroyImage(image)

    def stacking(self):
        """The root window's children, bottom to top."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self._x11.XQueryTree(self._dpy, self._root, ctypes.byref(root),
                                    ctypes.byref(parent), ctypes.byref(children),
                                    ctypes.byref(count)):
            raise RuntimeError("XQueryTree failed")
        try:
            return [children[i] for i in range(count.value)]
        finally:
            if children:
                self._x11.XFree(children)


class _XFixesCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


def cursor_image(display_name):
    """The pointer image the X server shows now (XFixes): (width, height, hot x, hot y,
    ARGB pixels)."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_XFixesCursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display_name.encode())
    if not dpy:
        raise RuntimeError(f"cannot open display {display_name}")
    try:
        image = xfixes.XFixesGetCursorImage(dpy)
        if not image:
            raise RuntimeError("no cursor image")
        c = image.contents
        pixels = tuple(c.pixels[i] & 0xFFFFFFFF for i in range(c.width * c.height))
        result = (c.width, c.height, c.xhot, c.yhot, pixels)
        x11.XFree(image)
        return result
    finally:
        x11.XCloseDisplay(dpy)


# --- the desktop ---------------------------------------------------------------------------------

class Desktop:
    """A private desktop for one test: X server, sound server, servers, home folder."""

    def __init__(self, width=1280, height=1024, workarea=None, sound=True):
        self.width, self.height = width, height
        self.workarea = workarea or (0, 0, width, height)
        self.want_sound = sound
        self.root = tempfile.mkdtemp(prefix="ticker-e2e-")
        self.home = os.path.join(self.root, "home")
        self.app_dir = os.path.join(self.root, "app")
        self.runtime = os.path.join(self.root, "runtime")
        self.browser_log = os.path.join(self.root, "browser.log")
        self.feed = FeedServer()
        self.daytime = DaytimeServer()
        self._processes = []
        self._recordings = []
        self.xvfb = None
        self.display = None
        self.sink = "ticker_sink"
        self.ticker = None
        self.shots = 0
        self.starts = 0
        self._xconn = None

    # setting up and tearing down

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        for d in (self.home, self.app_dir, os.path.join(self.home, ".config"),
                  os.path.join(self.home, ".local", "share"), os.path.join(self.home, ".cache")):
            os.makedirs(d, exist_ok=True)
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        browser = os.path.join(self.root, "browser")
        with open(browser, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.browser_log}"\n')
        os.chmod(browser, 0o755)
        self._start_x()
        if self.want_sound:
            self._start_sound()
        self.feed.start()
        self.daytime.start()

    def stop(self):
        if self._xconn:
            self._xconn.close()
            self._xconn = None
        for recording in self._recordings:
            if recording.process.poll() is None:
                recording.process.kill()
                recording.process.wait()
            recording.file.close()
        if self.ticker and self.ticker.poll() is None:
            self.ticker.kill()
            self.ticker.wait()
        for p in reversed(self._processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.feed.stop()
        self.daytime.stop()
        shutil.rmtree(self.root, ignore_errors=True)

    def env(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_", "SDL_"))}
        env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": self.runtime,
            "DISPLAY": self.display,
            "BROWSER": os.path.join(self.root, "browser"),
            "PULSE_SERVER": f"unix:{self.runtime}/pulse/native",
            "PULSE_SINK": self.sink,
            "LANG": "C.UTF-8",
        })
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def _spawn(self, args, **kwargs):
        p = subprocess.Popen(args, env=self.env() if self.display else None, **kwargs)
        self._processes.append(p)
        return p

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{self.width}x{self.height}x24",
             "-noreset", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._processes.append(self.xvfb)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.display = ":" + number.decode().strip()
        self.set_workarea(*self.workarea)
        # Xvfb's keymap turns Ctrl+Alt+F1 into a console switch: make F1 a plain F1.
        self.x(["xmodmap", "-e", "keycode 67 = F1"])

    def set_workarea(self, x, y, w, h):
        """Sets the root window's _NET_WORKAREA, as a desktop with docked bars does."""
        self.workarea = (x, y, w, h)
        self.x(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                f"{x}, {y}, {w}, {h}"])

    def _start_sound(self):
        config = os.path.join(self.root, "pulse.pa")
        with open(config, "w") as f:
            f.write(f"load-module module-null-sink sink_name={self.sink}\n"
                    f"set-default-sink {self.sink}\n"
                    "load-module module-native-protocol-unix auth-anonymous=1\n")
        self._spawn(["pulseaudio", "-n", "-F", config, "--exit-idle-time=-1", "--daemonize=no",
                     "--log-target=stderr"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: subprocess.run(["pactl", "info"], env=self.env(), capture_output=True)
                 .returncode == 0, 15, what="the sound server")

    # running commands on the desktop

    def x(self, args, check=True, timeout=15):
        """Runs an X client on this desktop; returns its standard output."""
        result = subprocess.run(args, env=self.env(), capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError(f"{args} failed: {result.stderr.decode(errors='replace')}")
        return result.stdout.decode(errors="replace")

    # the ticker

    def start_ticker(self, settings=None):
        """Copies the ticker into the program folder (with `settings.ini` text when given)
        and starts it; returns the process."""
        exe = os.path.join(self.app_dir, "vornic-ticker")
        if not os.path.exists(exe):
            shutil.copy2(BINARY, exe)
        if settings is not None:
            with open(self.app_file("settings.ini"), "wb") as f:
                f.write(settings.encode("latin-1"))
        self.starts += 1
        self.ticker_log = os.path.join(self.root, f"ticker-{self.starts}.log")
        with open(self.ticker_log, "wb") as log:
            process = subprocess.Popen([exe], env=self.env(), cwd=self.root,
                                       stdout=log, stderr=subprocess.STDOUT)
        if self.ticker is None or self.ticker.poll() is not None:
            self.ticker = process
        return process

    def app_file(self, name):
        return os.path.join(self.app_dir, name)

    def read_app_file(self, name):
        with open(self.app_file(name), "rb") as f:
            return f.read()

    def windows(self, pid=None):
        pid = pid or self.ticker.pid
        out = self.x(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], check=False)
        return [int(w) for w in out.split()]

    def bar_window(self, timeout=10):
        """The bar's window id, once it is shown."""
        return self.bar_window_of(self.ticker.pid, timeout)

    def bar_window_of(self, pid, timeout=10):
        """The window id of the ticker with process id `pid`, once it is shown."""
        return wait_for(lambda: next(iter(self.windows(pid)), None), timeout, what="the bar window")

    def geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        out = self.x(["xwininfo", "-id", str(window)])
        values = {}
        for line in out.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":")[1])
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"],
                values["Width"], values["Height"])

    def title(self, window):
        return self.x(["xdotool", "getwindowname", str(window)]).rstrip("\n")

    def screenshot(self, name=None, region=None):
        """The screen now, or the `region` (x, y, width, height) of it; a region's pixels
        count from its own top-left corner. Kept in the artifacts folder when one is set."""
        crop = ["-crop", "{2}x{3}+{0}+{1}".format(*region)] if region else []
        data = subprocess.run(["import", "-display", self.display, "-window", "root"] + crop +
                              ["-depth", "8", "ppm:-"],
                              capture_output=True, check=True, timeout=30).stdout
        width, height, pixels = parse_ppm(data)
        path = None
        if ARTIFACTS:
            os.makedirs(ARTIFACTS, exist_ok=True)
            self.shots += 1
            path = os.path.join(ARTIFACTS, name or f"shot-{self.shots}.png")
            subprocess.run(["convert", "ppm:-", path], input=data, check=True)
        return Picture(width, height, pixels, path)

    def xconn(self):
        """This desktop's open X connection (for `pixels` and `stacking`)."""
        if not self._xconn:
            self._xconn = XConnection(self.display)
        return self._xconn

    def pixels(self, x, y, w, h):
        """The RGB bytes of a rectangle of the screen now; quick enough to poll."""
        return self.xconn().pixels(x, y, w, h)

    def stacking(self):
        """The top-level windows, bottom to top (with no window manager, the windows
        the programs made)."""
        return self.xconn().stacking()
    def grab(self, x, y, w, h):
        """A part of the screen as a `Picture` (its pixels count from (x, y)), not kept:
        quick enough to poll many times a second."""
        return Picture(w, h, self.pixels(x, y, w, h), None)

    def wait_still(self, region, timeout=10, settle=0.2):
        """Waits until `region` shows the same pixels twice `settle` seconds apart (a wipe
        has finished); returns those pixels as a `Picture`."""
        deadline = time.monotonic() + timeout
        last = self.grab(*region)
        while True:
            time.sleep(settle)
            now = self.grab(*region)
            if now.pixels == last.pixels:
                return now
            if time.monotonic() > deadline:
                raise TimeoutError(f"region {region} still changing after {timeout} s")
            last = now

    def click(self, x, y, button=1):
        self.x(["xdotool", "mousemove", str(x), str(y)])
        self.x(["xdotool", "click", str(button)])

    def move_pointer_away(self):
        """Puts the pointer in the screen's top-right corner, away from the docked bar, so
        that no tool-tip covers what a screenshot should show."""
        self.x(["xdotool", "mousemove", str(self.width - 1), "0"])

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

    def wait_change(self, region, pixels, timeout, interval=0.03):
        """Waits until `region` shows other pixels than `pixels`; returns the
        time.monotonic() at which it was first seen changed, and what it showed."""
        deadline = time.monotonic() + timeout
        while True:
            now = self.grab(*region)
            if now.pixels != pixels:
                return time.monotonic(), now
            if time.monotonic() > deadline:
                raise TimeoutError(f"region {region} unchanged after {timeout} s")
            time.sleep(interval)

    def focus(self, window, timeout=5):
        """Gives `window` the keyboard, as a click on it would."""
        self.x(["xdotool", "windowfocus", str(window)])
        wait_for(lambda: self.x(["xdotool", "getwindowfocus"], check=False).strip() == str(window),
                 timeout, what="the keyboard focus")

    def key(self, keys):
        """Types `keys` ("shift+ctrl+alt+F1") to the window that has the keyboard, as a
        person does: the modifiers go down first and come up after the key. (`xdotool key`
        lets the modifiers up before the key, so a handler of the key's release would see
        none.)"""
        *modifiers, last = keys.split("+")
        args = ["xdotool"]
        if modifiers:
            args += ["keydown", "+".join(modifiers)]
        args += ["key", last]
        if modifiers:
            args += ["keyup", "+".join(reversed(modifiers))]
        self.x(args)

    def close_window(self, window):
        send_wm_delete(self.display, window)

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
        return [l for l in self.x(["pactl", "list", "short", "sink-inputs"]).splitlines()
                if l.strip()]

    def pointer_image(self):
        """The pointer as the X server shows it now: (width, height, hot x, hot y, ARGB
        pixels as a tuple of ints)."""
        return cursor_image(self.display)

    def opened_links(self):
        if not os.path.exists(self.browser_log):
            return []
        with open(self.browser_log) as f:
            return f.read().splitlines()

    # sound

    def record(self):
        """Starts recording the null sink; returns a `Recording`."""
        recording = Recording(self)
        self._recordings.append(recording)
        return recording


class Recording:
    """The null sink's output as signed 16-bit stereo at 44.1 kHz, from the moment the
    recording is live (the constructor waits for its first samples) until `stop()`."""

    RATE = 44100

    def __init__(self, desktop):
        self.path = os.path.join(desktop.root, f"rec-{time.monotonic_ns()}.raw")
        self.file = open(self.path, "wb")
        self.process = subprocess.Popen(
            ["parec", "-d", f"{desktop.sink}.monitor", "--raw", "--format=s16le", "--rate=44100",
             "--channels=2", "--latency-msec=20"], env=desktop.env(), stdout=self.file)
        size = wait_for(lambda: os.path.getsize(self.path), 15, interval=0.01,
                        what="the recording to start")
        # time.monotonic() of the first recorded sample, to within the recorder's latency
        self.started = time.monotonic() - size / (4 * self.RATE)

    def stop(self):
        self.process.send_signal(signal.SIGINT)
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.file.close()
        samples = array.array("h")
        with open(self.path, "rb") as f:
            data = f.read()
        samples.frombytes(data[: len(data) // 4 * 4])
        return samples

    @staticmethod
    def loud_seconds(samples, threshold=500, window=0.05):
        """How many seconds of the recording are not silent, in 50 ms windows."""
        size = int(Recording.RATE * window) * 2
        loud = 0
        for start in range(0, len(samples) - size + 1, size):
            if max(abs(s) for s in samples[start:start + size]) > threshold:
                loud += 1
        return loud * window

    @staticmethod
    def sound_span(samples, threshold=16):
        """(first, last) second of the recording that holds a sample louder than
        `threshold`, or None when it is silent throughout."""
        loud = [i for i, s in enumerate(samples) if abs(s) > threshold]
        if not loud:
            return None
        return loud[0] / 2 / Recording.RATE, (loud[-1] + 1) / 2 / Recording.RATE

    @staticmethod
    def find(samples, clip, frames=4410):
        """The second of the recording at which the opening `frames` frames of `clip`
        (from its first sound on) appear sample for sample, or None."""
        first = next((i for i, s in enumerate(clip) if s), None)
        if first is None:
            return None
        first -= first % 2
        needle = clip[first:first + 2 * frames].tobytes()
        at = samples.tobytes().find(needle)
        while at >= 0 and at % 4:
            at = samples.tobytes().find(needle, at + 1)
        return None if at < 0 else at / 4 / Recording.RATE


def wav_samples(path):
    """The samples of a PCM WAVE file's data chunk."""
    with open(path, "rb") as f:
        data = f.read()
    at = 12
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        if kind == b"data":
            samples = array.array("h")
            samples.frombytes(data[at + 8:at + 8 + size])
            return samples
        at += 8 + size + (size & 1)
    raise ValueError(f"{path}: no data chunk")
