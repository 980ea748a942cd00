"""The file system failing the ticker, for the end-to-end tests of both platforms: a full
disk, a file-size limit, a program folder made read-only or removed while the ticker runs,
and news.txt held open by another program that shares it with nobody.

Each fault is a `Fault`: `prepare(desktop)` before the ticker starts (a small file system
for the program folder, where the fault needs one), `cause(desktop)` while it runs, `mend()`
afterwards and `release()` at the end, whatever happened. A fault that this machine cannot
cause (mounting a file system takes root; so does making a folder read-only for root) raises
`unittest.SkipTest` saying why, and the others are taken all the same.

`FilesUnderStress.check_faults` takes the faults in turn through one ticker's life: for each,
the fault is caused, a download forced and the settings saved from the dialog; the old files
must stay whole, with no temporary copy beside them, and the ticker must keep running and
showing its news without a message; once the fault is mended, the next download and the next
save must write their files.
"""

import os
import resource
import shutil
import subprocess
import unittest

from demo.desktop import wait_for
from demo.wine import windows_path
from harness import LOGO, STORIES, TITLE_PREFIX

TIMEOUT = 20  # seconds within which what a test waits for comes, even on a busy machine
SMALL_DISK = 32 * 1024 * 1024  # room for the program and its files, and a filler
FILE_SIZE_LIMIT = 64  # bytes: less than settings.ini or news.txt takes

# Places inside the settings dialog, in pixels from its top-left corner (both platforms).
TXT_ALT = (228, 38)
CMD_OK = (141, 135)



def stories_after(number):
    """The feed's stories once fault `number` is mended: a top story of its own."""
    return [(f"Ferry timetable doubles for summer number {number}",
             f"http://news.vornic.test/story/{2000 + number}",
             "Boats leave every twenty minutes from June.")] + STORIES[1:]


def settings_ini(alt):
    """settings.ini as the ticker writes it, AltHeadlines `alt` (at most TopStoryHold's 5): no
    log-on start and no alert, so that no other file is written."""
    return (f"[Settings]\r\nStartup=False\r\nAltHeadlines={alt}\r\nTopStoryHold=5\r\n"
            f"Moveable=True\r\nBreakingNewsSFX=False\r\n").encode("latin-1")


def crlf_copy(body):
    """news.txt as the ticker writes it for a feed's `body`."""
    return b"".join(line + b"\r\n" for line in body.replace(b"\r", b"").split(b"\n"))


def run(args):
    """Runs a command of the system; returns its completed process, output as text."""
    return subprocess.run(args, capture_output=True, text=True, timeout=60)


class Fault:
    """A fault of the file system under the running ticker; `saves` is false when it stands
    only in a download's way."""

    name = "a fault"
    saves = True

    def prepare(self, desktop):
        """Before the ticker starts."""

    def cause(self, desktop):
        """While the ticker runs."""
        raise NotImplementedError

    def mend(self):
        """Takes the fault away."""
        raise NotImplementedError

    def release(self):
        """Whatever happened, leaves the machine as it was."""


class FullDisk(Fault):
    """The program folder on a small file system of its own (tmpfs), filled to the last byte
    while the ticker runs."""

    name = "a full disk"

    def __init__(self):
        self.mount = None
        self.unmounted = None  # why there is no small file system
        self.filler = None

    def prepare(self, desktop):
        mount = os.path.join(desktop.root, "disk")
        os.makedirs(mount)
        result = run(["mount", "-t", "tmpfs", "-o", f"size={SMALL_DISK},mode=755", "tmpfs",
                      mount])
        if result.returncode != 0:
            self.unmounted = result.stderr.strip()
            return
        self.mount = mount
        # The program's own folder on it, where the ticker is copied and keeps its files.
        desktop.program = os.path.join(mount, desktop.PROGRAM_FOLDER)
        os.makedirs(desktop.program)

    def cause(self, desktop):
        if not self.mount:
            raise unittest.SkipTest("no small file system can be mounted here (it takes "
                                    f"root): {self.unmounted}")
        self.filler = os.path.join(self.mount, "filler")
        with open(self.filler, "wb", buffering=0) as f:
            for piece in (1 << 20, 4096, 1):  # to the last byte
                try:
                    while f.write(b"\0" * piece):
                        pass
                except OSError:
                    pass

    def mend(self):
        if self.filler:
            os.remove(self.filler)
            self.filler = None

    def release(self):
        self.mend()

    def unmount(self):
        """Takes the small file system away (once the ticker is gone)."""
        if self.mount:
            run(["umount", "-l", self.mount])
            self.mount = None


class FileSizeLimit(Fault):
    """The ticker's process allowed to write no file larger than a few bytes (RLIMIT_FSIZE),
    which fails its writes as a full disk does."""

    name = "a file-size limit"

    def __init__(self):
        self.pid = None
        self.before = None

    def cause(self, desktop):
        self.pid = desktop.ticker.pid
        self.before = resource.prlimit(self.pid, resource.RLIMIT_FSIZE)
        resource.prlimit(self.pid, resource.RLIMIT_FSIZE, (FILE_SIZE_LIMIT, self.before[1]))

    def mend(self):
        if self.before:
            resource.prlimit(self.pid, resource.RLIMIT_FSIZE, self.before)
            self.before = None

    def release(self):
        if self.pid and os.path.exists(f"/proc/{self.pid}"):
            self.mend()


class ReadOnlyFolder(Fault):
    """The program folder made read-only: for root, which writes where it likes, immutable
    (chattr +i); for anyone else, without write permission."""

    name = "a read-only program folder"

    def __init__(self):
        self.folder = None
        self.how = None

    def cause(self, desktop):
        self.folder = desktop.program
        if os.geteuid() == 0:
            result = run(["chattr", "+i", self.folder])
            if result.returncode != 0:
                raise unittest.SkipTest("root's program folder cannot be made read-only here "
                                        f"(chattr +i): {result.stderr.strip()}")
            self.how = "immutable"
        else:
            os.chmod(self.folder, 0o555)
            self.how = "mode"

    def mend(self):
        if self.how == "immutable":
            run(["chattr", "-i", self.folder])
        elif self.how == "mode":
            os.chmod(self.folder, 0o755)
        self.how = None

    def release(self):
        self.mend()


class RemovedFolder(Fault):
    """The program folder removed with everything in it (the running program too), and made
    again, empty, to mend it."""

    name = "the program folder removed"

    def __init__(self):
        self.folder = None

    def cause(self, desktop):
        self.folder = desktop.program
        shutil.rmtree(self.folder)

    def mend(self):
        os.makedirs(self.folder, exist_ok=True)

    def release(self):
        if self.folder:
            self.mend()


class HeldNewsFile(Fault):
    """news.txt held open by another Windows program, shared with nobody, as a virus scanner
    or a backup program holds a file (ticker-probe.exe hold)."""

    name = "news.txt held open without sharing"
    saves = False

    def __init__(self, probe):
        self.probe = probe
        self.holder = None

    def cause(self, desktop):
        self.holder = subprocess.Popen(
            ["wine", self.probe, "hold", windows_path(desktop.program_file("news.txt"))],
            env=desktop.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        said = self.holder.stdout.readline().strip()
        if said != "held":
            raise AssertionError(f"ticker-probe could not hold news.txt: {said!r}")

    def mend(self):
        if self.holder:
            self.holder.stdin.close()
            self.holder.wait(TIMEOUT)
            self.holder = None

    def release(self):
        if self.holder:
            self.holder.kill()
            self.holder.wait()


class FilesUnderStress(unittest.TestCase):
    """What a platform's test of files under stress runs: `desktop()` makes its desktop."""

    def desktop(self):
        raise NotImplementedError

    def check_faults(self, faults):
        """Takes `faults` in turn, each a subtest, through one ticker's life."""
        with self.desktop() as d:
            try:
                for fault in faults:
                    fault.prepare(d)
                d.feed.serve(STORIES)
                d.start_ticker(settings_ini(2).decode("latin-1"))
                bar = d.bar_window(timeout=TIMEOUT)
                wait_for(lambda: d.title(bar) == TITLE_PREFIX + STORIES[0][0], TIMEOUT,
                         what="the first download's title")
                self.news, self.alt = crlf_copy(d.feed.body), 2
                self.assertEqual(d.read_program_file("news.txt"), self.news)
                for number, fault in enumerate(faults, 1):
                    with self.subTest(fault.name):
                        try:
                            self.check_fault(d, bar, fault, number)
                        finally:
                            fault.release()
            finally:
                if d.ticker:
                    d.ticker.kill()
                    d.ticker.wait()
                for fault in faults:
                    if isinstance(fault, FullDisk):
                        fault.unmount()

    def check_fault(self, d, bar, fault, number):
        """One fault: caused, a download and a save fail harmlessly; mended, both write."""
        caption = d.title(bar)
        d.feed.serve(stories_after(number))
        after = crlf_copy(d.feed.body)
        fault.cause(d)
        folder_there = os.path.isdir(d.program)
        self.force_download(d, bar)
        self.assert_unharmed(d, bar, caption, folder_there)
        if fault.saves:
            self.save_settings(d, bar, "5")
            self.assert_unharmed(d, bar, caption, folder_there)

        fault.mend()
        self.force_download(d, bar, TITLE_PREFIX + stories_after(number)[0][0])
        self.assertEqual(d.read_program_file("news.txt"), after)
        self.news, self.alt = after, 3 if self.alt == 2 else 2
        self.save_settings(d, bar, str(self.alt))
        self.assertEqual(self.read_or_none(d, "settings.ini"), settings_ini(self.alt))
        self.assertEqual(self.strangers(d), [])

    def force_download(self, d, bar, title=None):
        """Presses the hidden key and waits until the download it brings is over: the window
        shows `title`, or without one, the feed server saw the request and a time query came
        after it (the heartbeat waits while a download and its file are handled)."""
        requests = len(d.feed.requests)
        d.focus(bar)
        d.key("shift+ctrl+alt+F1")
        if title:
            self.wait_running(d, lambda: d.title(bar) == title, f'the title "{title}"')
            return
        self.wait_running(d, lambda: len(d.feed.requests) > requests, "the forced download")
        asked = d.feed.requests[requests][0]
        self.wait_running(d, lambda: any(t > asked + 1.0 for t in d.daytime.times),
                          "a time query after the download")

    def wait_running(self, d, condition, what):
        """Waits for `condition` while the ticker runs; fails at once when it ends."""
        def met():
            if d.ticker.poll() is not None:
                self.fail(f"the ticker ended (exit status {d.ticker.returncode}) while "
                          f"waiting for {what}")
            return condition()
        wait_for(met, TIMEOUT, what=what)

    def save_settings(self, d, bar, alt):
        """Opens the settings dialog from the logo, types `alt` into the time box of the
        other headlines and presses OK."""
        x, y, _, _ = d.geometry(bar)
        d.click(x + LOGO[0], y + LOGO[1])
        dialog = d.wait_window(exclude={bar}, timeout=TIMEOUT, what="the settings dialog")
        left, top, _, _ = wait_for(lambda: (lambda g: g if g[2] > 1 else None)(
            d.geometry(dialog)), TIMEOUT, what="the dialog's size")
        d.wait_still((left, top, 100, 60))
        d.click(left + TXT_ALT[0], top + TXT_ALT[1])
        d.x(["xdotool", "key", "End", "BackSpace", "BackSpace"])
        d.x(["xdotool", "type", "--delay", "30", alt])
        d.click(left + CMD_OK[0], top + CMD_OK[1])
        wait_for(lambda: dialog not in d.windows(), TIMEOUT, what="the dialog to close")

    def assert_unharmed(self, d, bar, caption, folder_there):
        """The old files whole and alone, the ticker running and turning its headlines, with
        no window but the bar."""
        self.assertIsNone(d.ticker.poll(), "the ticker ended")
        self.assertEqual(d.windows(), [bar], "no message, no other window")
        self.assertEqual(d.title(bar), caption, "the title of the news it has")
        self.assertEqual(os.path.isdir(d.program), folder_there,
                         "the program folder as the fault left it")
        if folder_there:
            self.assertEqual(self.read_or_none(d, "news.txt"), self.news,
                             "news.txt stays whole")
            self.assertEqual(self.read_or_none(d, "settings.ini"), settings_ini(self.alt),
                             "settings.ini stays whole")
            self.assertEqual(self.strangers(d), [], "no temporary copy left behind")
        # The headlines go on turning (every few seconds).
        x, y, w, h = d.geometry(bar)
        band = (x + 70, y + 48, min(500, w - 70), 16)
        shown = d.pixels(*band)
        wait_for(lambda: d.pixels(*band) != shown, TIMEOUT, interval=0.1,
                 what="the next headline")

    @staticmethod
    def read_or_none(d, name):
        try:
            return d.read_program_file(name)
        except OSError:
            return None

    @staticmethod
    def strangers(d):
        """Files in the program folder other than the program and its two files."""
        return sorted(name for name in os.listdir(d.program)
                      if name not in ("news.txt", "settings.ini", "vornic-ticker",
                                      "vornic-ticker.exe"))
