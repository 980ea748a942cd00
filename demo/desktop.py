"""A private desktop for running the ticker without a display.

`Desktop` starts a virtual X server (scripts/private-x-server, with the work area set on its
root window as a desktop with panels does), a private sound server whose only output is a
null sink that can be recorded (scripts/private-sound-server), and a home folder with its
own XDG folders and a browser that only notes the links it is handed, all in a temporary
folder: the ticker run there never touches the user's own display, sound, session bus,
settings or autostart entries.
`Desktop.start_ticker()` copies the ticker into a fresh program folder and starts it.

What it gives: the ticker's windows with their geometry and title, the screen's pixels
(read straight from the X server, quick enough to poll) as `Picture`s that save as PNG
files, clicks and keys given as a person gives them, closing a window as a desktop does,
and recordings of the speakers. `scripts/run` and `scripts/screenshots` run on it, and
the end-to-end tests' harness builds on it.

Standard library only, with libX11 through ctypes (`demo.x11`); the tools are the two
private servers' commands (Xvfb, pulseaudio), xprop, xmodmap, xsetroot, xdotool, xwininfo,
ImageMagick's convert (PNG files), pactl and parec, dbus-daemon for `start_session_bus()`,
and at-spi-bus-launcher, at-spi2-registryd and gdbus for `start_accessibility_bus()`.
"""

import array
import os
import shutil
import signal
import subprocess
import tempfile
import time
import wave

from demo import x11

SCRIPTS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "scripts")
BAR_HEIGHT = 67
# Where Debian keeps the accessibility bus's launcher (at-spi2-core); older releases kept it in
# a folder of its own.
AT_SPI_BUS_LAUNCHERS = ("/usr/libexec/at-spi-bus-launcher",
                        "/usr/lib/at-spi2-core/at-spi-bus-launcher")
AT_SPI_REGISTRY = "org.a11y.atspi.Registry"
WHITE = (255, 255, 255)
BACKGROUND = (74, 90, 108)  # the desktop's plain colour, where no window is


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


# --- pictures -------------------------------------------------------------------------------------

class Picture:
    """A picture as RGB bytes, row by row (`pixels`); `path` is the PNG file it was last
    saved to or read from, or None."""

    def __init__(self, width, height, pixels, path=None):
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
        """How many pixels of a rectangle have the colour `colour`."""
        return sum(1 for yy in range(y, y + h) for xx in range(x, x + w)
                   if self.at(xx, yy) == colour)

    def colours(self, x, y, w, h):
        """The set of colours in a rectangle."""
        return {self.at(xx, yy) for yy in range(y, y + h) for xx in range(x, x + w)}

    def rows_with(self, predicate, x, y, w, h):
        """The rows of a rectangle that hold a pixel for which `predicate` is true."""
        return [yy for yy in range(y, y + h)
                if any(predicate(self.at(xx, yy)) for xx in range(x, x + w))]

    def save(self, path):
        """Writes the picture as a PNG file without time stamps, so that the same pixels
        give the same bytes; returns `path`."""
        ppm = f"P6\n{self.width} {self.height}\n255\n".encode("ascii") + bytes(self.pixels)
        subprocess.run(["convert", "ppm:-", "-strip", "-define", "png:exclude-chunks=date,time",
                        path], input=ppm, check=True, timeout=30)
        self.path = path
        return path


def load_png(path):
    """A PNG file as a `Picture` (through ImageMagick)."""
    data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True,
                          check=True, timeout=30).stdout
    width, height, pixels = _parse_ppm(data)
    return Picture(width, height, pixels, path)


def _parse_ppm(data):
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
    if parts[0] != b"P6" or parts[3] != b"255":
        raise ValueError("not an 8-bit PPM picture")
    return int(parts[1]), int(parts[2]), data[pos:]


# --- the desktop ----------------------------------------------------------------------------------

class Desktop:
    """A virtual screen of `width` x `height` pixels whose work area is `workarea` (x, y,
    width, height; default the whole screen), with a sound server unless `sound` is false,
    and a private home. `environment` holds settings of the desktop's session that its
    programs see, such as {"QT_SCALE_FACTOR": "2"} for a screen of two device pixels to the
    logical pixel. Use it in a `with` block: leaving the block stops the ticker and
    everything the desktop started, and removes its temporary folder."""

    ROOT_PREFIX = "vornic-demo-"  # the temporary folder's name begins so
    PROGRAM_FOLDER = "program"    # the ticker's program folder, in the temporary folder
    SINK = "demo_speakers"        # the null sink: the desktop's speakers

    def __init__(self, width=1280, height=1024, workarea=None, sound=True, environment=None):
        self.width, self.height = width, height
        self.workarea = workarea or (0, 0, width, height)
        self.want_sound = sound
        self.environment = dict(environment or {})
        self.root = tempfile.mkdtemp(prefix=self.ROOT_PREFIX)
        self.home = os.path.join(self.root, "home")
        self.runtime = os.path.join(self.root, "runtime")
        self.program = os.path.join(self.root, self.PROGRAM_FOLDER)
        self.browser_log = os.path.join(self.root, "opened-links.txt")
        self.sink = self.SINK
        # The sound server's folder; where no sound server runs, PULSE_SERVER names a socket
        # that is not there, so that no program of the desktop reaches the user's own.
        self.sound_folder = os.path.join(self.root, "sound")
        self.pulse_server = f"unix:{self.sound_folder}/native"
        self.display = None
        self.x_server = None  # scripts/private-x-server: ending it takes the display away
        self.sound_server = None
        self.session_bus = None
        self.accessibility_bus = None
        self.ticker = None
        self.ticker_log = None
        self.starts = 0
        self._processes = []
        self._recordings = []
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
        for d in (self.program, self.config_home, self.data_home,
                  os.path.join(self.home, ".cache")):
            os.makedirs(d, exist_ok=True)
        # Mode 700, as a session's runtime folder is: Qt complains of one others may enter.
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        # Links the ticker opens are noted here instead of going to a browser.
        browser = os.path.join(self.root, "browser")
        with open(browser, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.browser_log}"\n')
        os.chmod(browser, 0o755)
        self._start_x()
        if self.want_sound:
            self._start_sound()

    def stop(self):
        if self._xconn:
            self._xconn.close()
            self._xconn = None
        for recording in self._recordings:
            recording.close()
        if self.ticker and self.ticker.poll() is None:
            self.ticker.kill()
            self.ticker.wait()
        for p in reversed(self._processes):
            if p.poll() is None:
                p.terminate()  # a private server's command takes its server down first
                try:
                    p.wait(15)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
            for pipe in (p.stdin, p.stdout):  # those that told an address, and lifelines
                if pipe:
                    pipe.close()
        shutil.rmtree(self.root, ignore_errors=True)

    @property
    def config_home(self):
        return os.path.join(self.home, ".config")

    @property
    def data_home(self):
        return os.path.join(self.home, ".local", "share")

    def env(self):
        """The environment of a program on this desktop: the private home, display, sound
        server and browser; none of the user's Qt, XDG, SDL, Wayland, X authority, session
        bus or accessibility bus settings (the private session bus once `start_session_bus()`
        ran); and the desktop's own `environment`."""
        env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_", "SDL_"))}
        for name in ("WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                     "AT_SPI_BUS_ADDRESS"):
            env.pop(name, None)
        env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_DATA_HOME": self.data_home,
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": self.runtime,
            "DISPLAY": self.display or "",
            "BROWSER": os.path.join(self.root, "browser"),
            "PULSE_SERVER": self.pulse_server,
            "PULSE_SINK": self.sink,
            "QT_QPA_PLATFORM": "xcb",
            "LANG": "C.UTF-8",
        })
        if self.session_bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.session_bus
        env.update(self.environment)
        return env

    def _spawn(self, args, **kwargs):
        """Starts a program on this desktop that lives as long as the desktop."""
        p = subprocess.Popen(args, env=self.env(), **kwargs)
        self._processes.append(p)
        return p

    def _start_server(self, args, what):
        """Starts one of the private servers' commands (`args`), which lives as long as the
        desktop, and returns its process and the line it prints once its server answers.
        Its standard input is a pipe that this process holds: should this process die, the
        server goes too."""
        log_path = os.path.join(self.root, f"{os.path.basename(args[0])}.log")
        with open(log_path, "wb") as log:
            process = self._spawn(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=log)
        line = process.stdout.readline().decode().rstrip("\n")
        if not line:
            process.wait()
            with open(log_path, errors="replace") as log:
                raise RuntimeError(f"{what} did not start: {log.read().strip()}")
        return process, line

    def _start_x(self):
        self.x_server, self.display = self._start_server(
            [os.path.join(SCRIPTS, "private-x-server"), f"{self.width}x{self.height}"],
            "the virtual X server")
        self.set_workarea(*self.workarea)
        self.x(["xsetroot", "-solid", "#{:02x}{:02x}{:02x}".format(*BACKGROUND)])
        # Xvfb's keymap turns Ctrl+Alt+F1 into a console switch: make F1 a plain F1, so the
        # ticker's hidden key Shift+Ctrl+Alt+F1 reaches it.
        self.x(["xmodmap", "-e", "keycode 67 = F1"])

    def set_workarea(self, x, y, w, h):
        """Sets the root window's _NET_WORKAREA, as a desktop with docked panels does (the
        private X server runs without resets, which would take it away when xprop leaves)."""
        self.workarea = (x, y, w, h)
        self.x(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                f"{x}, {y}, {w}, {h}"])

    def _start_sound(self):
        self.sound_server, line = self._start_server(
            [os.path.join(SCRIPTS, "private-sound-server"), self.sound_folder, "--sink",
             self.sink], "the sound server")
        self.pulse_server, self.sink = line.split("\t")

    def start_session_bus(self):
        """Starts a private session bus, as a desktop session has one; programs started
        on this desktop from then on use it."""
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.session_bus = bus.stdout.readline().strip()
        if not self.session_bus:
            raise RuntimeError("the session bus (dbus-daemon) did not start")

    def start_accessibility_bus(self, timeout=15):
        """Starts the accessibility bus of a desktop session, through which screen readers
        and programs speak (AT-SPI), with its registry of programs, for this desktop only:
        at-spi-bus-launcher on the private session bus (started first when there is none)
        runs the bus in this desktop's runtime folder, and the registry is started on it.
        Programs started from then on find it through the session bus; `accessibility_bus`
        is its address, for a reader in this process (AT_SPI_BUS_ADDRESS). Qt programs take
        part with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 in `environment`, as they would with a
        screen reader running."""
        launcher = next((p for p in AT_SPI_BUS_LAUNCHERS if os.access(p, os.X_OK)), None)
        if not launcher:
            raise RuntimeError("at-spi-bus-launcher not found in "
                               f"{', '.join(AT_SPI_BUS_LAUNCHERS)}: install at-spi2-core "
                               "(scripts/install-deps test)")
        if not self.session_bus:
            self.start_session_bus()
        self._spawn([launcher, "--launch-immediately", "--a11y=1"], stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)

        def address():
            out = self._gdbus(["--session", "--dest", "org.a11y.Bus", "--object-path",
                               "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"])
            # gdbus prints the answer as a tuple of one string: ('unix:path=...',)
            return out[2:-3] if out and out.startswith("('") and out.endswith("',)") else None
        bus = wait_for(address, timeout, what="the accessibility bus (at-spi-bus-launcher)")
        # The bus starts its registry when asked to, and the registry takes its name once it
        # is ready for programs to register with it.
        self._gdbus(["--address", bus, "--dest", "org.freedesktop.DBus", "--object-path",
                     "/org/freedesktop/DBus", "--method",
                     "org.freedesktop.DBus.StartServiceByName", AT_SPI_REGISTRY, "0"])
        wait_for(lambda: self._gdbus(
            ["--address", bus, "--dest", "org.freedesktop.DBus", "--object-path",
             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
             AT_SPI_REGISTRY]) == "(true,)", timeout, what="the accessibility registry")
        self.accessibility_bus = bus

    def _gdbus(self, args):
        """Calls a D-Bus method with gdbus on this desktop; its answer, or None on failure."""
        result = subprocess.run(["gdbus", "call"] + args, env=self.env(), capture_output=True,
                                text=True, timeout=15)
        return result.stdout.strip() if result.returncode == 0 else None

    def x(self, args, check=True, timeout=15):
        """Runs an X client on this desktop; returns its standard output."""
        result = subprocess.run(args, env=self.env(), capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError(f"{args} failed: {result.stderr.decode(errors='replace')}")
        return result.stdout.decode(errors="replace")

    # the ticker

    def start_ticker(self, binary, settings=None, log_path=None):
        """Starts the ticker from the program folder, after copying `binary` there when the
        folder has none yet and writing `settings` (the text of settings.ini) there when
        given. Its output goes to `log_path` (default: ticker-N.log in the temporary
        folder, N counting the starts), which `ticker_log` names. The first copy started,
        or one started after that one ended, becomes `ticker`. Returns the process."""
        exe = self.program_file("vornic-ticker")
        if not os.path.exists(exe):
            shutil.copy2(binary, exe)
        if settings is not None:
            with open(self.program_file("settings.ini"), "wb") as f:
                f.write(settings.encode("latin-1"))
        self.starts += 1
        self.ticker_log = log_path or os.path.join(self.root, f"ticker-{self.starts}.log")
        with open(self.ticker_log, "wb") as log:
            process = subprocess.Popen([exe], env=self.env(), cwd=self.root,
                                       stdout=log, stderr=subprocess.STDOUT)
        if self.ticker is None or self.ticker.poll() is not None:
            self.ticker = process
        return process

    def program_file(self, name):
        return os.path.join(self.program, name)

    def read_program_file(self, name):
        with open(self.program_file(name), "rb") as f:
            return f.read()

    def program_files(self):
        """{name: size} of the files in the program folder."""
        return {name: os.path.getsize(self.program_file(name))
                for name in sorted(os.listdir(self.program))}

    def opened_links(self):
        """The links handed to the browser, oldest first."""
        if not os.path.exists(self.browser_log):
            return []
        with open(self.browser_log) as f:
            return f.read().splitlines()

    # windows

    def windows(self, pid=None):
        """The shown windows of the process `pid` (default: the ticker's)."""
        pid = pid or self.ticker.pid
        out = self.x(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], check=False)
        return [int(w) for w in out.split()]

    def wait_window(self, process=None, exclude=(), timeout=15, what="the ticker's window"):
        """A shown window of `process` (default: the ticker) that is not in `exclude`, once
        there is one; raises at once when the process ends first."""
        process = process or self.ticker

        def find():
            if process.poll() is not None:
                raise RuntimeError(f"the program ended (exit status {process.returncode}) "
                                   f"before showing {what}")
            return next((w for w in self.windows(process.pid) if w not in exclude), None)
        return wait_for(find, timeout, what=what)

    def geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        values = {}
        for line in self.x(["xwininfo", "-id", str(window)]).splitlines():
            key, _, value = line.strip().partition(":")
            if key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                values[key] = int(value)
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"],
                values["Width"], values["Height"])

    def title(self, window):
        """The window's title; "" once the window is gone."""
        return self.x(["xdotool", "getwindowname", str(window)], check=False).rstrip("\n")

    def close_window(self, window):
        """Asks the window to close, as a desktop does when the user closes it."""
        self.xconn().send_wm_delete(window)

    # the screen

    def xconn(self):
        """This desktop's open X connection."""
        if not self._xconn:
            self._xconn = x11.Connection(self.display)
        return self._xconn

    def pixels(self, x, y, w, h):
        """The RGB bytes of a rectangle of the screen now; quick enough to poll."""
        return self.xconn().pixels(x, y, w, h)

    def grab(self, x, y, w, h):
        """A rectangle of the screen now as a `Picture` (its pixels count from (x, y));
        quick enough to poll many times a second."""
        return Picture(w, h, self.pixels(x, y, w, h))

    def wait_still(self, region, timeout=10, settle=0.2):
        """Waits until `region` (x, y, width, height) shows the same pixels twice `settle`
        seconds apart (a wipe has finished); returns those pixels as a `Picture`."""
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

    def stacking(self):
        """The top-level windows, bottom to top (with no window manager, the windows
        the programs made)."""
        return self.xconn().stacking()

    # the pointer and the keyboard

    def click(self, x, y, button=1):
        self.x(["xdotool", "mousemove", str(x), str(y), "click", str(button)])

    def move_pointer_away(self):
        """Puts the pointer in the screen's top-right corner, away from the docked bar, so
        that no tool-tip covers what a picture should show."""
        self.x(["xdotool", "mousemove", str(self.width - 1), "0"])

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

    # sound

    def record(self):
        """Starts recording the speakers (the null sink); returns a `Recording`."""
        recording = Recording(self)
        self._recordings.append(recording)
        return recording


class Recording:
    """What the speakers play, as signed 16-bit stereo samples at 44.1 kHz, from the
    moment the recording is live (the constructor waits for its first samples) until
    `stop()`."""

    RATE = 44100

    def __init__(self, desktop):
        self.path = os.path.join(desktop.root, f"rec-{time.monotonic_ns()}.raw")
        self.file = open(self.path, "wb")
        self.process = subprocess.Popen(
            ["parec", "-d", f"{desktop.sink}.monitor", "--raw", "--format=s16le",
             f"--rate={self.RATE}", "--channels=2", "--latency-msec=20"],
            env=desktop.env(), stdout=self.file)
        size = wait_for(lambda: os.path.getsize(self.path), 15, interval=0.01,
                        what="the recording to start")
        # time.monotonic() of the first recorded sample, to within the recorder's latency
        self.started = time.monotonic() - size / (4 * self.RATE)

    def stop(self):
        """Ends the recording; returns its samples (an array of "h", left and right in
        turn)."""
        self.process.send_signal(signal.SIGINT)
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.file.close()
        with open(self.path, "rb") as f:
            data = f.read()
        samples = array.array("h")
        samples.frombytes(data[: len(data) // 4 * 4])
        return samples

    def close(self):
        """Ends the recorder if it still runs (for tearing down)."""
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.file.close()


def loud_seconds(samples, threshold=500, window=0.05):
    """How many seconds of 44.1 kHz stereo `samples` are not silent, counted in windows of
    `window` seconds."""
    size = int(Recording.RATE * window) * 2
    loud = sum(1 for start in range(0, len(samples) - size + 1, size)
               if max(map(abs, samples[start:start + size])) > threshold)
    return loud * window


def wav_samples(path):
    """The samples of a 16-bit PCM WAVE file's data chunk (the ticker's alert, like a
    recording, is 44.1 kHz stereo)."""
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


def write_wav(path, samples):
    """Writes 44.1 kHz stereo `samples` as a WAVE file."""
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(Recording.RATE)
        w.writeframes(samples.tobytes())


class BarWatcher:
    """Watches the bar's pixels for what it shows: `poll()` returns a new `Picture` each
    time the bar has stood still for `settle` seconds on a picture different from the last
    one it returned (the reveal wipe over)."""

    def __init__(self, desktop, rect, settle=0.2):
        self.desktop, self.rect, self.settle = desktop, rect, settle
        self.previous = None  # the last picture grabbed, unchanged since `self.since`
        self.since = None
        self.settled = None   # the last picture returned

    def poll(self):
        shot = self.desktop.grab(*self.rect)
        now = time.monotonic()
        if self.previous is None or shot.pixels != self.previous.pixels:
            self.previous, self.since = shot, now
            return None
        if now - self.since < self.settle:
            return None
        if self.settled is not None and shot.pixels == self.settled.pixels:
            return None
        self.settled = shot
        return shot

    def wait_settled(self, timeout, what="the bar to settle"):
        return wait_for(self.poll, timeout, interval=0.05, what=what)

    @staticmethod
    def breaking(shot):
        """True when the headline band is white, as in breaking news."""
        return shot.at(shot.width - 3, 3) == WHITE
