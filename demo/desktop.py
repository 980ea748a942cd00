"""A private desktop for running the ticker without a display.

`Desktop` starts a virtual X server (Xvfb, with the work area set on its root window as a
desktop with panels does), a private PulseAudio server whose only output is a null sink
that can be recorded, and a home folder with its own XDG folders in a temporary folder,
so the ticker run there never touches the user's own settings or autostart entries.
`Desktop.start_ticker()` copies the ticker into a fresh program folder and starts it.
Standard library only; the X tools are Xvfb, xprop, xmodmap, xsetroot, xdotool, xwininfo
and ImageMagick's import and convert.
"""

import array
import ctypes
import ctypes.util
import os
import shutil
import signal
import subprocess
import tempfile
import time
import wave

BAR_HEIGHT = 67
BACKGROUND = "#4a5a6c"  # a plain desktop colour behind the bar


def wait_for(condition, timeout, interval=0.1, what="condition"):
    """Polls `condition` until it returns something true; returns that, or raises."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


class Shot:
    """A rectangle of the screen as RGB pixels, with the PPM bytes it came from."""

    def __init__(self, ppm, rect):
        self.ppm, self.rect = ppm, rect
        self.width, self.height, self.pixels = _parse_ppm(ppm)

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def save(self, path, crop=None):
        """Writes the shot (or the `crop` (x, y, w, h) of it) as a PNG without time stamps,
        so that the same pixels give the same file."""
        args = ["convert", "ppm:-"]
        if crop:
            x, y, w, h = crop
            args += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        args += ["-strip", "-define", "png:exclude-chunks=date,time", path]
        subprocess.run(args, input=self.ppm, check=True)
        return path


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
        x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event))
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


class Desktop:
    """A virtual screen of `width` x `height` pixels with a sound server and a private home."""

    def __init__(self, width=1280, height=1024, sound=True):
        self.width, self.height = width, height
        self.root = tempfile.mkdtemp(prefix="vornic-demo-")
        self.home = os.path.join(self.root, "home")
        self.runtime = os.path.join(self.root, "runtime")
        self.program = os.path.join(self.root, "program")
        self.want_sound = sound
        self.sink = "demo_speakers"
        self.display = None
        self.ticker = None
        self._processes = []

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
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        # Links the ticker opens are noted here instead of going to a browser.
        browser = os.path.join(self.root, "browser")
        with open(browser, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.root}/opened-links.txt"\n')
        os.chmod(browser, 0o755)
        self._start_x()
        if self.want_sound:
            self._start_sound()

    def stop(self):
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
        shutil.rmtree(self.root, ignore_errors=True)

    @property
    def config_home(self):
        return os.path.join(self.home, ".config")

    @property
    def data_home(self):
        return os.path.join(self.home, ".local", "share")

    def env(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_", "SDL_"))}
        for name in ("WAYLAND_DISPLAY", "XAUTHORITY", "PULSE_SERVER", "PULSE_SINK",
                     "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(name, None)
        env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_DATA_HOME": self.data_home,
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": self.runtime,
            "DISPLAY": self.display or "",
            "BROWSER": os.path.join(self.root, "browser"),
            "PULSE_SERVER": f"unix:{self.runtime}/pulse/native",
            "PULSE_SINK": self.sink,
            "QT_QPA_PLATFORM": "xcb",
            "LANG": "C.UTF-8",
        })
        return env

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{self.width}x{self.height}x24",
             "-noreset", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._processes.append(xvfb)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("the virtual X server (Xvfb) did not start")
                number += chunk
        self.display = ":" + number.decode().strip()
        # The work area, as a desktop's panels would set it: here the whole screen.
        self.x(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                f"0, 0, {self.width}, {self.height}"])
        self.x(["xsetroot", "-solid", BACKGROUND])
        # Xvfb's keymap turns Ctrl+Alt+F1 into a console switch: make F1 a plain F1, so the
        # ticker's hidden key Shift+Ctrl+Alt+F1 reaches it.
        self.x(["xmodmap", "-e", "keycode 67 = F1"])

    def _start_sound(self):
        config = os.path.join(self.root, "pulse.pa")
        with open(config, "w") as f:
            f.write(f"load-module module-null-sink sink_name={self.sink}\n"
                    f"set-default-sink {self.sink}\n"
                    "load-module module-native-protocol-unix auth-anonymous=1\n")
        p = subprocess.Popen(["pulseaudio", "-n", "-F", config, "--exit-idle-time=-1",
                              "--daemonize=no", "--log-target=stderr"], env=self.env(),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._processes.append(p)
        wait_for(lambda: subprocess.run(["pactl", "info"], env=self.env(),
                                        capture_output=True).returncode == 0,
                 15, what="the sound server")

    def x(self, args, check=True, timeout=15):
        """Runs an X client on this desktop; returns its standard output."""
        result = subprocess.run(args, env=self.env(), capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError(f"{args[0]} failed: {result.stderr.decode(errors='replace')}")
        return result.stdout.decode(errors="replace")

    # the ticker

    def start_ticker(self, binary, log_path):
        """Copies `binary` into the fresh program folder and starts it from there."""
        exe = os.path.join(self.program, "vornic-ticker")
        shutil.copy2(binary, exe)
        self.ticker_log = open(log_path, "wb")
        self.ticker = subprocess.Popen([exe], env=self.env(), cwd=self.root,
                                       stdout=self.ticker_log, stderr=subprocess.STDOUT)
        return self.ticker

    def windows(self, pid=None):
        pid = pid or self.ticker.pid
        out = self.x(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], check=False)
        return [int(w) for w in out.split()]

    def wait_window(self, exclude=(), timeout=15, what="the ticker's window"):
        """A shown window of the ticker that is not in `exclude`."""
        def find():
            if self.ticker.poll() is not None:
                raise RuntimeError(f"the ticker ended (exit status {self.ticker.returncode})")
            return next((w for w in self.windows() if w not in exclude), None)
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
        return self.x(["xdotool", "getwindowname", str(window)], check=False).rstrip("\n")

    def grab(self, rect=None):
        """A screenshot of the screen, or of the rectangle (x, y, w, h) of it."""
        args = ["import", "-display", self.display, "-window", "root"]
        if rect:
            x, y, w, h = rect
            args += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        args += ["-depth", "8", "ppm:-"]
        data = subprocess.run(args, capture_output=True, check=True, timeout=30).stdout
        return Shot(data, rect or (0, 0, self.width, self.height))

    def click(self, x, y):
        self.x(["xdotool", "mousemove", str(x), str(y), "click", "1"])

    def move_pointer_away(self):
        self.x(["xdotool", "mousemove", str(self.width // 2), "0"])

    def key(self, window, keys):
        """Presses the key combination `keys` ("shift+ctrl+alt+F1") on `window` as a person
        does: X's synthetic events sent to a window are ignored by Qt, so the window gets the
        focus and the keys go through the XTEST extension, held down together for a moment
        and released in reverse order (`xdotool key` lets go too fast for Qt to see the
        modifiers with the last key). With no window manager the focus follows the pointer,
        so the pointer rests on the window's bottom-right corner meanwhile."""
        x, y, w, h = self.geometry(window)
        self.x(["xdotool", "mousemove", str(x + w - 3), str(y + h - 3)])
        self.x(["xdotool", "windowfocus", str(window)])
        names = keys.split("+")
        self.x(["xdotool"] + [a for n in names for a in ("keydown", n)] + ["sleep", "0.1"]
               + [a for n in reversed(names) for a in ("keyup", n)])
        self.move_pointer_away()

    def close_window(self, window):
        send_wm_delete(self.display, window)

    def record(self, path):
        """Starts recording the speakers (the null sink) into the WAV file `path`."""
        return Recording(self, path)

    def program_files(self):
        """{name: size} of the files in the program folder."""
        return {name: os.path.getsize(os.path.join(self.program, name))
                for name in sorted(os.listdir(self.program))}


def loud_seconds(pcm, rate=44100, channels=2):
    """How many seconds of 16-bit PCM are not silent, counted in 50 ms windows."""
    samples = array.array("h")
    samples.frombytes(pcm[: len(pcm) // 2 * 2])
    window = int(rate * 0.05) * channels
    loud = sum(1 for start in range(0, len(samples) - window + 1, window)
               if max(map(abs, samples[start:start + window])) > 500)
    return loud * 0.05


def wav_loud_seconds(path):
    with wave.open(path, "rb") as w:
        return loud_seconds(w.readframes(w.getnframes()), w.getframerate(), w.getnchannels())


class Recording:
    """What the speakers play, as 16-bit stereo at 44.1 kHz."""

    RATE = 44100

    def __init__(self, desktop, path):
        self.path = path
        self.raw = open(path + ".raw", "wb")
        self.process = subprocess.Popen(
            ["parec", "-d", f"{desktop.sink}.monitor", "--raw", "--format=s16le",
             f"--rate={self.RATE}", "--channels=2", "--latency-msec=20"],
            env=desktop.env(), stdout=self.raw)

    def stop(self):
        """Ends the recording, writes the WAV file; returns the seconds that were not silent."""
        self.process.send_signal(signal.SIGINT)
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.raw.close()
        with open(self.path + ".raw", "rb") as f:
            data = f.read()
        os.remove(self.path + ".raw")
        data = data[: len(data) // 4 * 4]
        with wave.open(self.path, "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(self.RATE)
            w.writeframes(data)
        return loud_seconds(data)


NAVY = (15, 32, 63)
WHITE = (255, 255, 255)


class BarWatcher:
    """Watches the bar's pixels for what it shows: `poll()` returns a new `Shot` each time
    the bar has settled on a picture different from the last one (the reveal wipe over)."""

    def __init__(self, desktop, rect):
        self.desktop, self.rect = desktop, rect
        self.previous = None
        self.settled = None

    def poll(self):
        shot = self.desktop.grab(self.rect)
        stable = self.previous is not None and shot.pixels == self.previous.pixels
        self.previous = shot
        if stable and (self.settled is None or shot.pixels != self.settled.pixels):
            self.settled = shot
            return shot
        return None

    def wait_settled(self, timeout, what="the bar to settle"):
        return wait_for(self.poll, timeout, interval=0.05, what=what)

    @staticmethod
    def breaking(shot):
        """True when the headline band is white, as in breaking news."""
        return shot.at(shot.width - 3, 3) == WHITE
