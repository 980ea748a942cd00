"""The private servers that the demo, the tests and the benchmarks run the ticker with: an X
server (`scripts/private-x-server`) and a sound server (`scripts/private-sound-server`).

Each command starts its server, prints one line that tells how to reach it once the server
answers, and stays in the foreground. It takes its server down and exits 0 when it is ended
(SIGTERM, SIGINT or SIGHUP) or, when its standard input is a pipe, when that pipe closes: a
caller that hands it a pipe and dies, even by SIGKILL, takes the server with it. When the
server ends by itself, the command ends too, with status 1 and the server's output on its
standard error. A server that does not start prints nothing on standard output, and the
command exits 1 with the reason on standard error; a wrong command line exits 2. Nothing
else is ever printed on standard output: a caller may close its end after the first line.

Standard library only, so that the commands run before anything else is set up.
"""

import os
import selectors
import signal
import stat
import subprocess
import sys
import tempfile
import time

START_TIMEOUT = 30  # seconds a server has to answer


class Ended(Exception):
    """Raised by the signal handler: the command was asked to end."""


class Failed(Exception):
    """The server did not start or ended by itself; the message says why."""


def _on_signal(signum, frame):
    raise Ended()


SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)


def take_signals():
    """Ends the command's wait, by raising `Ended`, at SIGTERM, SIGINT or SIGHUP."""
    for number in SIGNALS:
        signal.signal(number, _on_signal)


def ignore_signals():
    """Lets nothing cut the taking down short once it has begun."""
    for number in SIGNALS:
        signal.signal(number, signal.SIG_IGN)


def start(args, what, **kwargs):
    """Starts `args` with standard input from /dev/null; raises `Failed` naming `what` and
    the package that brings it when the program is not there."""
    try:
        return subprocess.Popen(args, stdin=subprocess.DEVNULL, **kwargs)
    except FileNotFoundError:
        raise Failed(f"{args[0]} is not installed; it comes with {what} "
                     "(scripts/install-deps run)") from None


def output_of(log):
    """What a server wrote into its log file (a file object open for reading and writing)."""
    log.flush()
    log.seek(0)
    text = log.read().decode(errors="replace").strip()
    return text or "(no output)"


def wait_until(condition, processes, what, timeout=START_TIMEOUT, interval=0.02):
    """Polls `condition` until it is true; raises `Failed` when one of `processes` (name:
    Popen) ends first or after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while not condition():
        for name, process in processes.items():
            if process.poll() is not None:
                raise Failed(f"{name} ended (status {process.returncode}) before {what}")
        if time.monotonic() > deadline:
            raise Failed(f"no {what} after {timeout} s")
        time.sleep(interval)


def announce(line):
    """Prints the command's one line and closes standard output."""
    sys.stdout.write(line + "\n")
    sys.stdout.close()


def stand_by(processes):
    """Waits until the command is ended (`Ended`), its standard input closes (when that is a
    pipe or a socket) or one of `processes` (name: Popen) ends; raises `Failed` naming that
    one in the last case."""
    with selectors.DefaultSelector() as selector:
        pidfds = []
        for name, process in processes.items():
            pidfd = os.pidfd_open(process.pid)
            pidfds.append(pidfd)
            selector.register(pidfd, selectors.EVENT_READ, name)
        try:
            mode = os.fstat(0).st_mode
        except OSError:
            mode = 0
        if stat.S_ISFIFO(mode) or stat.S_ISSOCK(mode):
            selector.register(0, selectors.EVENT_READ, None)
        try:
            while True:
                for key, _ in selector.select():
                    if key.data is not None:
                        process = processes[key.data]
                        raise Failed(f"{key.data} ended by itself "
                                     f"(status {process.wait()})")
                    if not os.read(0, 4096):
                        return  # the caller closed the pipe: its end is ours
        finally:
            for pidfd in pidfds:
                os.close(pidfd)


def stop(process, first_signal=signal.SIGTERM, grace=10):
    """Ends `process` with `first_signal`, or with SIGKILL after `grace` seconds."""
    if process.poll() is None:
        process.send_signal(first_signal)
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def usage_error(usage, message):
    """Exits 2 with `message` and the command's usage."""
    sys.stderr.write(f"{message}\n{usage}\n")
    sys.exit(2)


# --- the X server ---------------------------------------------------------------------------------

X_USAGE = "usage: scripts/private-x-server [WIDTHxHEIGHT]   (default 1280x1024)"


def x_server(argv):
    """scripts/private-x-server [WIDTHxHEIGHT]: an X server (Xvfb) with one screen of that
    size at 24 bits per pixel, on a display number that no other server holds. Its line is
    the display, ":N", printed once the server takes connections.

    What the command line says, and why: -displayfd lets Xvfb choose a free display number
    and write it once it listens, which is the moment it is ready (no polling); -noreset
    keeps the server as it is when its last client leaves: without it, the root window's
    properties go with every reset, such as the _NET_WORKAREA that a one-shot client
    (xprop) sets before the program starts; -nolisten tcp keeps it off the network."""
    if len(argv) > 1:
        usage_error(X_USAGE, "private-x-server: one argument at most")
    size = argv[0] if argv else "1280x1024"
    width, _, height = size.partition("x")
    if not (width.isdigit() and height.isdigit() and 0 < int(width) <= 32767
            and 0 < int(height) <= 32767):
        usage_error(X_USAGE, f"private-x-server: '{size}' is not a screen size such as 1280x1024")
    take_signals()
    server = None
    log = tempfile.TemporaryFile()
    try:
        read_end, write_end = os.pipe()
        try:
            server = start(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                            f"{int(width)}x{int(height)}x24", "-noreset", "-nolisten", "tcp"],
                           "xvfb", pass_fds=(write_end,), stdout=log, stderr=log)
        finally:
            os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb", buffering=0) as pipe:
            with selectors.DefaultSelector() as selector:
                selector.register(pipe, selectors.EVENT_READ)
                deadline = time.monotonic() + START_TIMEOUT
                while not number.endswith(b"\n"):
                    if not selector.select(max(0, deadline - time.monotonic())):
                        raise Failed(f"the X server did not take connections in {START_TIMEOUT} s")
                    chunk = pipe.read(64)
                    if not chunk:
                        raise Failed(f"the X server did not start: {output_of(log)}")
                    number += chunk
        announce(":" + number.decode().strip())
        stand_by({"the X server": server})
    except Ended:
        pass
    except Failed as failure:
        sys.stderr.write(f"private-x-server: {failure}\n")
        if server is not None and server.poll() is not None:
            sys.stderr.write(f"{output_of(log)}\n")
        return 1
    finally:
        ignore_signals()
        if server is not None:
            stop(server)
    return 0


# --- the sound server -----------------------------------------------------------------------------

SOUND_USAGE = ("usage: scripts/private-sound-server FOLDER [--sink NAME] [--record FILE]\n"
               "  prints PULSE_SERVER, a tab, and the sink's name")
DEFAULT_SINK = "ticker_sink"
SOCKET_PATH_MAX = 107  # a Unix socket's path, in bytes, without its terminating zero


def sound_server(argv):
    """scripts/private-sound-server FOLDER [--sink NAME] [--record FILE]: a PulseAudio
    server whose only output is a null sink, NAME (default ticker_sink), 16-bit stereo at
    44.1 kHz, and the default sink. FOLDER (made when missing, mode 700) holds everything
    of it: its socket FOLDER/native, its runtime files and settings; the command leaves
    FOLDER to its caller. With --record, a recorder writes what the sink plays (its monitor)
    to FILE as raw signed 16-bit little-endian stereo at 44.1 kHz, from before the line is
    printed until the command ends. Its line, printed once the server answers (and the
    recording has begun), is the value for PULSE_SERVER ("unix:FOLDER/native"), a tab, and
    the sink's name, for PULSE_SINK.

    What it does, and why: the server's HOME, XDG_RUNTIME_DIR and XDG_CONFIG_HOME are
    FOLDER, so that the user's own sound server, its settings and its cookie stay out of
    it; FOLDER is mode 700 because PulseAudio refuses a runtime folder that others may
    enter; the socket takes clients without a cookie (auth-anonymous), as the programs
    played to have their own HOME; the server never exits when idle or when a client asks
    it to; it gets no display and no session bus, so that it neither registers on the
    user's bus nor starts one."""
    args = list(argv)
    if not args or args[0].startswith("-"):
        usage_error(SOUND_USAGE, "private-sound-server: FOLDER is missing")
    folder = os.path.abspath(args.pop(0))
    options = {"--sink": DEFAULT_SINK, "--record": None}
    while args:
        option = args.pop(0)
        if option not in options or not args:
            usage_error(SOUND_USAGE, f"private-sound-server: what is '{option}'?")
        options[option] = args.pop(0)
    sink, recording = options["--sink"], options["--record"]
    if not sink or not all(c.isalnum() or c in "_.-" for c in sink):
        usage_error(SOUND_USAGE, f"private-sound-server: '{sink}' is not a sink name (letters, "
                                 "digits, '_', '.', '-')")
    if any(c in folder for c in "\"'\\\t\n"):
        usage_error(SOUND_USAGE, "private-sound-server: FOLDER may hold no quote, backslash, "
                                 "tab or line break")
    socket = os.path.join(folder, "native")
    if len(os.fsencode(socket)) > SOCKET_PATH_MAX:
        usage_error(SOUND_USAGE, f"private-sound-server: the socket's path {socket} is longer "
                                 f"than a socket's {SOCKET_PATH_MAX} bytes: choose a shorter "
                                 "FOLDER")
    take_signals()
    os.makedirs(folder, exist_ok=True)
    os.chmod(folder, 0o700)
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("PULSE_", "XDG_", "DBUS_")) and k != "DISPLAY"}
    env.update({"HOME": folder, "XDG_RUNTIME_DIR": folder,
                "XDG_CONFIG_HOME": os.path.join(folder, "config")})
    client = dict(env, PULSE_SERVER=f"unix:{socket}")
    config = os.path.join(folder, "server.pa")
    with open(config, "w") as f:
        f.write(f"load-module module-null-sink sink_name={sink} format=s16le rate=44100 "
                "channels=2\n"
                f'load-module module-native-protocol-unix auth-anonymous=1 socket="{socket}"\n'
                f"set-default-sink {sink}\n")
    processes = {}
    log = tempfile.TemporaryFile()
    try:
        processes["the sound server"] = start(
            ["pulseaudio", "-n", "-F", config, "--exit-idle-time=-1", "--daemonize=no",
             "--disallow-exit", "--log-target=stderr", "--log-level=error"], "pulseaudio",
            env=env, stdout=log, stderr=log)

        def answers():
            try:
                return subprocess.run(["pactl", "info"], env=client, capture_output=True,
                                      timeout=10).returncode == 0
            except FileNotFoundError:
                raise Failed("pactl is not installed; it comes with pulseaudio-utils "
                             "(scripts/install-deps run)") from None
        wait_until(answers, processes, "the sound server answered")
        if recording:
            with open(recording, "wb") as out:
                processes["the recorder"] = start(
                    ["parec", "-d", f"{sink}.monitor", "--raw", "--format=s16le", "--rate=44100",
                     "--channels=2", "--latency-msec=20"], "pulseaudio-utils", env=client,
                    stdout=out, stderr=log)
            wait_until(lambda: os.path.getsize(recording) > 0, processes,
                       "the recording began")
        announce(f"unix:{socket}\t{sink}")
        stand_by(processes)
    except Ended:
        pass
    except Failed as failure:
        sys.stderr.write(f"private-sound-server: {failure}: {output_of(log)}\n")
        return 1
    finally:
        ignore_signals()
        if "the recorder" in processes:
            stop(processes["the recorder"], signal.SIGINT, grace=5)
        if "the sound server" in processes:
            stop(processes["the sound server"])
    return 0
