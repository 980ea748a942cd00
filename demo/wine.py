"""The Windows build of the ticker under Wine, on a private desktop.

`WineDesktop` is a `desktop.Desktop` (a virtual X server, a sound server with a null sink
that can be recorded, a home of its own) whose ticker is the Windows executable, run with
`wine` in a Wine prefix of the caller's choosing: a throwaway one, made on first use. Wine's
windows are X windows of that desktop, its sound goes to the desktop's sound server, and the
links the Windows shell opens reach the desktop's recording browser (the prefix's
`winebrowser` is told to use it). The registry is the real Wine registry of the prefix, read
and written with `wine reg`.

Standard library only; the tools are those of `desktop.Desktop` and Wine (wine, wineboot,
wineserver).
"""

import fcntl
import os
import shutil
import subprocess

from demo import desktop

EXE_NAME = "vornic-ticker.exe"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
RUN_VALUE = "vornic-ticker"  # the ticker names its Run value after its executable
# No .NET or browser engine installers, no menu entries made on the Linux desktop.
DLL_OVERRIDES = "mscoree,mshtml,winemenubuilder.exe=d"


def windows_path(path):
    """A Linux path as a program under Wine sees it: on drive Z:, the root of the Linux
    file system."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class WineDesktop(desktop.Desktop):
    """A private desktop whose ticker is the Windows build, run under Wine in the prefix
    `prefix` (made, and kept for later desktops, when it is not there yet). At most one
    desktop uses a prefix at a time: Wine's own processes of the prefix are ended when the
    desktop stops, as they are bound to its X server."""

    def __init__(self, prefix, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.prefix = os.path.abspath(prefix)

    def env(self):
        env = super().env()
        env.update({"WINEPREFIX": self.prefix, "WINEDEBUG": "-all",
                    "WINEDLLOVERRIDES": DLL_OVERRIDES})
        return env

    def start(self):
        super().start()
        self._end_wine()  # one that a desktop before this one left, bound to its X server
        self.prepare_prefix()
        # Links that the shell opens go to this desktop's recording browser. The first program
        # of a prefix that a desktop before this one used has been seen to fail to start
        # ("Application could not be started") while Wine settles the prefix: once Wine's own
        # processes of the prefix are ended again, the second try is the one that counts.
        browser = ["add", r"HKCU\Software\Wine\WineBrowser", "/v", "Browsers", "/d",
                   os.path.join(self.root, "browser"), "/f"]
        if self.wine(["reg"] + browser, check=False).returncode != 0:
            self._end_wine()
            self.reg(browser)

    def stop(self):
        if self.ticker and self.ticker.poll() is None:
            self.ticker.kill()
            self.ticker.wait()
        self._end_wine()
        super().stop()

    def prepare_prefix(self, timeout=180):
        """Makes the Wine prefix when it is not there yet (some 15 seconds); a prefix that
        another desktop is making is waited for."""
        os.makedirs(os.path.dirname(self.prefix), exist_ok=True)
        with open(self.prefix + ".lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            # The mark's name changes with what a prefix is made with, so that an older prefix
            # is made again.
            ready = os.path.join(self.prefix, ".ticker-prefix-ready-2")
            if os.path.exists(ready):
                return
            shutil.rmtree(self.prefix, ignore_errors=True)
            result = subprocess.run(["wineboot", "--init"], env=self.env(), capture_output=True,
                                    timeout=timeout)
            if result.returncode != 0:
                raise RuntimeError("wineboot could not make the Wine prefix "
                                   f"{self.prefix}: {result.stderr.decode(errors='replace')}")
            # A program that crashes ends, its backtrace on its standard error, instead of
            # waiting behind Wine's crash dialog for a click that no test gives.
            self.reg(["add", r"HKCU\Software\Wine\WineDbg", "/v", "ShowCrashDialog", "/t",
                      "REG_DWORD", "/d", "0", "/f"])
            self._end_wine()
            open(ready, "w").close()

    def _end_wine(self):
        if os.path.isdir(self.prefix):
            subprocess.run(["wineserver", "-k"], env=self.env(), capture_output=True, timeout=30)
            subprocess.run(["wineserver", "-w"], env=self.env(), capture_output=True, timeout=30)

    def wine(self, args, timeout=60, check=True):
        """Runs a Windows program of the prefix (`wine ARGS`) to its end; returns the
        completed process, its output as text."""
        result = subprocess.run(["wine"] + list(args), env=self.env(), capture_output=True,
                                timeout=timeout)
        result.stdout = result.stdout.decode("utf-8", errors="replace")
        result.stderr = result.stderr.decode("utf-8", errors="replace")
        if check and result.returncode != 0:
            raise RuntimeError(f"wine {' '.join(args)} failed ({result.returncode}): "
                               f"{result.stderr or result.stdout}")
        return result

    def reg(self, args, check=True):
        """Runs Wine's `reg` with `args`; returns its standard output."""
        return self.wine(["reg"] + list(args), check=check).stdout

    def reg_value(self, key, name):
        """The data of the registry value `name` under `key` as `reg query` prints it, or
        None when there is no such value."""
        result = self.wine(["reg", "query", key, "/v", name], check=False)
        if result.returncode != 0:
            return None
        for line in result.stdout.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[0].lower() == name.lower() and parts[1].startswith("REG_"):
                return parts[2] if len(parts) == 3 else ""
        return None

    def drive_c(self, *parts):
        """A path inside the prefix's drive C:."""
        return os.path.join(self.prefix, "drive_c", *parts)

    def start_ticker(self, binary, settings=None, log_path=None):
        """Starts the Windows ticker under Wine from the program folder, after copying
        `binary` there as vornic-ticker.exe when the folder has none yet and writing
        `settings` (the text of settings.ini) there when given; see
        `desktop.Desktop.start_ticker`."""
        exe = self.program_file(EXE_NAME)
        if not os.path.exists(exe):
            shutil.copy2(binary, exe)
        if settings is not None:
            with open(self.program_file("settings.ini"), "wb") as f:
                f.write(settings.encode("latin-1"))
        self.starts += 1
        self.ticker_log = log_path or os.path.join(self.root, f"ticker-{self.starts}.log")
        with open(self.ticker_log, "wb") as log:
            # `wine` becomes the program's own process: its id is the windows' _NET_WM_PID.
            process = subprocess.Popen(["wine", exe], env=self.env(), cwd=self.program,
                                       stdout=log, stderr=subprocess.STDOUT)
        if self.ticker is None or self.ticker.poll() is not None:
            self.ticker = process
        return process
