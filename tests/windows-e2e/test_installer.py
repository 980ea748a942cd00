"""The Windows installer under Wine, silent (/S), both ways: for the current user (the default)
and for all users (/ALLUSERS). The installed ticker runs and keeps its files where its kind of
copy keeps them; installing again over a running ticker closes it and starts it again; a
ticker that will not close stops a silent installation with a failing exit code; the
uninstaller closes the ticker and leaves nothing of the program behind but an all-users
install's per-user files.

The tests that run the installed ticker use the installer made from the same script around
the end-to-end build of the program, which talks only to the tests' servers on loopback.
Wine runs every program with administrator rights and no access rules, and keeps short names:
what those change on Windows is decided by the program's folder rule, whose table of cases is
in the unit tests.
"""

import os
import shutil
import signal
import subprocess
import unittest

import harness
from demo.desktop import wait_for
from demo.wine import RUN_KEY, RUN_VALUE
from wine_harness import SETUP, Desktop, required

TEST_SETUP = os.environ.get("TICKER_E2E_TEST_SETUP", "")
TIMEOUT = 60  # seconds for an installation or a removal, even on a busy machine
EXE = "vornic-ticker.exe"
PRODUCT = "Vornic Desktop Ticker"
FOLDER = "Vornic Ticker"
MARKER = "installed-for-all-users"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\VornicDesktopTicker"
START_MENU = ("Microsoft", "Windows", "Start Menu", "Programs", f"{PRODUCT}.lnk")
# The ticker's files, and what each kind of installation lays into its folder.
SETTINGS = "[Settings]\r\nStartup=True\r\nAltHeadlines=2\r\nTopStoryHold=3\r\n" \
           "Moveable=False\r\nBreakingNewsSFX=True\r\n"
INSTALLED = {EXE, "uninstall.exe"}
STOPPED = 2  # the installer's exit code when it had to stop


class Installation:
    """Where the installer puts things on `d` for the current user (`all_users` False) or for
    all of them, as Linux paths into the Wine prefix, and the registry keys it writes."""

    def __init__(self, d, all_users):
        self.d = d
        self.all_users = all_users
        local = self.windows_folder("LOCALAPPDATA")
        if all_users:
            self.folder_win = self.windows_folder("ProgramW6432") + "\\" + FOLDER
            self.shortcut = self.linux(self.windows_folder("ProgramData"), *START_MENU)
            self.key = "HKLM\\" + UNINSTALL_KEY
        else:
            self.folder_win = local + "\\Programs\\" + FOLDER
            self.shortcut = self.linux(self.windows_folder("APPDATA"), *START_MENU)
            self.key = "HKCU\\" + UNINSTALL_KEY
        self.folder = self.linux(self.folder_win)
        self.data = self.linux(local, FOLDER)  # the user's data folder of the program
        self.exe = os.path.join(self.folder, EXE)

    def windows_folder(self, variable):
        """A folder that a variable of the Windows environment names, as Windows gives it."""
        return self.d.wine(["cmd", "/c", f"echo %{variable}%"]).stdout.strip()

    def linux(self, windows_path, *parts):
        """The Linux path of a path on the prefix's drive C:."""
        drive, _, rest = windows_path.partition(":\\")
        assert drive.upper() == "C", windows_path
        return self.d.drive_c(*rest.split("\\"), *parts)

    def files(self):
        """The names in the installation folder; None when it is gone."""
        return set(os.listdir(self.folder)) if os.path.isdir(self.folder) else None

    def left(self):
        """What an uninstallation has yet to remove."""
        return {name for name, there in (
            ("the installation folder", os.path.exists(self.folder)),
            ("the shortcut", os.path.exists(self.shortcut)),
            ("the Add or Remove Programs entry",
             self.d.reg_value(self.key, "DisplayName") is not None),
            ("the Run value", self.d.reg_value(RUN_KEY, RUN_VALUE) is not None)) if there}


class Installer(unittest.TestCase):
    """vornic-ticker-setup.exe /S [/ALLUSERS], the installed ticker, and uninstall.exe /S."""

    def setUp(self):
        self.setup = required(TEST_SETUP, "TICKER_E2E_TEST_SETUP")

    def install(self, d, *args, expect=0):
        # The output goes to a file: a ticker the installer starts again keeps a pipe open.
        path = os.path.join(d.root, "setup.log")
        with open(path, "wb") as log:
            status = subprocess.run(["wine", self.setup, "/S", *args], env=d.env(), stdout=log,
                                    stderr=subprocess.STDOUT, timeout=TIMEOUT).returncode
        with open(path, encoding="utf-8", errors="replace") as log:
            self.assertEqual(status, expect, f"setup {' '.join(args)}: {log.read()}")

    def uninstall(self, d, place):
        # The uninstaller copies itself away and runs from there: wait for its work.
        d.wine([os.path.join(place.folder, "uninstall.exe"), "/S"], timeout=TIMEOUT)
        try:
            wait_for(lambda: not place.left(), TIMEOUT, interval=0.2, what="the uninstallation")
        except TimeoutError:
            self.fail(f"the uninstallation left {', '.join(sorted(place.left()))}")

    def start_installed(self, d, place):
        """Starts the installed ticker as the user does; returns its process and bar."""
        d.feed.serve(harness.STORIES)
        log = open(os.path.join(d.root, f"installed-{d.starts}.log"), "wb")
        self.addCleanup(log.close)
        d.starts += 1
        d.ticker = subprocess.Popen(["wine", place.exe], env=d.env(), cwd=d.root, stdout=log,
                                    stderr=subprocess.STDOUT)
        bar = d.wait_window(timeout=TIMEOUT, what="the installed ticker's bar")
        wait_for(lambda: d.title(bar).startswith(harness.TITLE_PREFIX), TIMEOUT,
                 what="the first download's headline in the title")
        return d.ticker, bar

    def bars(self, d):
        """{window: process id} of the tickers' bars shown on the desktop."""
        found = d.x(["xdotool", "search", "--onlyvisible", "--name", "^Vornic News"],
                    check=False).split()
        return {int(w): int(d.x(["xdotool", "getwindowpid", w], check=False) or 0)
                for w in found}

    def check_entry(self, d, place):
        folder = place.folder_win
        expected = {
            "DisplayName": PRODUCT,
            "Publisher": "Vornic",
            "InstallLocation": folder,
            "UninstallString": f'"{folder}\\uninstall.exe"',
            "QuietUninstallString": f'"{folder}\\uninstall.exe" /S',
        }
        for name, value in expected.items():
            self.assertEqual(d.reg_value(place.key, name), value, name)
        with open(place.shortcut, "rb") as f:
            link = f.read()
        self.assertTrue(EXE.encode() in link or EXE.encode("utf-16-le") in link,
                        "the shortcut starts the program")

    def test_for_the_current_user_files_beside_the_program_upgraded_while_it_runs(self):
        with Desktop() as d:
            place = Installation(d, all_users=False)
            # What an install for all users in this prefix left for its user, as it does.
            shutil.rmtree(place.data, ignore_errors=True)
            self.install(d)
            self.assertEqual(place.files(), INSTALLED, "no marker of an install for all users")
            self.check_entry(d, place)
            self.assertIsNone(d.reg_value("HKLM\\" + UNINSTALL_KEY, "DisplayName"))

            # The user's own copy keeps its files beside itself; the ticker's settings make
            # its log-on entry.
            with open(os.path.join(place.folder, "settings.ini"), "w", newline="") as f:
                f.write(SETTINGS)
            first, bar = self.start_installed(d, place)
            wait_for(lambda: "news.txt" in place.files(), TIMEOUT, what="news.txt")
            self.assertEqual(place.files(), INSTALLED | {"settings.ini", "news.txt",
                                                         "breakingnewssfx.wav"})
            self.assertFalse(os.path.exists(place.data), "nothing in the user's data folder")
            self.assertEqual(d.reg_value(RUN_KEY, RUN_VALUE), f'"{place.folder_win}\\{EXE}"')

            # Installing again closes the running ticker as its close button does (its alert
            # copy goes with it) and starts it again.
            self.install(d)
            self.assertIsNotNone(first.poll(), "the running ticker was closed")
            again = wait_for(lambda: {w: p for w, p in self.bars(d).items() if p != first.pid},
                             TIMEOUT, what="the ticker started again")
            self.assertEqual(len(again), 1, again)
            wait_for(lambda: "breakingnewssfx.wav" in place.files(), TIMEOUT,
                     what="the restarted ticker's alert copy")

            # Removing closes it again and leaves nothing of the program.
            self.uninstall(d, place)
            wait_for(lambda: not self.bars(d), TIMEOUT, what="the ticker closed")

    def test_for_all_users_each_users_files_in_their_data_folder(self):
        with Desktop() as d:
            place = Installation(d, all_users=True)
            self.install(d, "/ALLUSERS")
            self.assertEqual(place.files(), INSTALLED | {MARKER})
            self.check_entry(d, place)
            self.assertIsNone(d.reg_value("HKCU\\" + UNINSTALL_KEY, "DisplayName"))

            # Run with the rights to write its own folder (Wine's are an administrator's), the
            # installed copy keeps its files in the user's data folder all the same.
            self.start_installed(d, place)
            wait_for(lambda: os.path.exists(os.path.join(place.data, "news.txt")), TIMEOUT,
                     what="news.txt in the user's data folder")
            self.assertTrue(os.path.exists(os.path.join(place.data, "settings.ini")))
            self.assertEqual(place.files(), INSTALLED | {MARKER},
                             "nothing written into the installation folder")

            # The ticker's settings make a log-on entry; the uninstaller closes the ticker and
            # removes it, and leaves the user's own files.
            d.reg(["add", RUN_KEY, "/v", RUN_VALUE, "/d", f'"{place.folder_win}\\{EXE}"', "/f"])
            self.uninstall(d, place)
            self.assertIsNotNone(d.ticker.wait(TIMEOUT))
            self.assertTrue(os.path.exists(os.path.join(place.data, "settings.ini")))
            self.assertTrue(os.path.exists(os.path.join(place.data, "news.txt")))

    def test_a_ticker_that_will_not_close_stops_a_silent_installation(self):
        with Desktop() as d:
            place = Installation(d, all_users=False)
            self.install(d)
            self.start_installed(d, place)
            with open(place.exe, "rb") as f:
                installed = f.read()
            # A ticker that answers nothing: the installer waits its time, then gives up.
            os.kill(d.ticker.pid, signal.SIGSTOP)
            try:
                self.install(d, expect=STOPPED)
            finally:
                os.kill(d.ticker.pid, signal.SIGCONT)
            with open(place.exe, "rb") as f:
                self.assertEqual(f.read(), installed, "the program was left as it was")
            # Going on, it takes up the close request it was sent, as its close button would.
            self.assertEqual(d.ticker.wait(TIMEOUT), 0)
            self.uninstall(d, place)

    def test_the_build_installer_installs_the_build_program(self):
        setup = required(SETUP, "TICKER_E2E_SETUP")
        with open(os.path.join(os.path.dirname(setup), EXE), "rb") as f:
            program = f.read()
        with Desktop() as d:
            place = Installation(d, all_users=False)
            d.wine([setup, "/S"], timeout=TIMEOUT)
            with open(place.exe, "rb") as f:
                self.assertEqual(f.read(), program, "the installed program is the build's")
            self.uninstall(d, place)


if __name__ == "__main__":
    unittest.main()
