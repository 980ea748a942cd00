"""The Windows installer under Wine: a silent installation puts the program into Program
Files with its uninstaller, a Start-menu shortcut and an entry in Add or Remove Programs; a
silent uninstallation removes all of them and the user's log-on entry."""

import os
import unittest

from demo.desktop import wait_for
from demo.wine import RUN_KEY, RUN_VALUE
from wine_harness import SETUP, Desktop, required

TIMEOUT = 60  # seconds for an installation or a removal, even on a busy machine
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VornicDesktopTicker"
FOLDER = ("Program Files", "Vornic Ticker")
SHORTCUT = ("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs",
            "Vornic Desktop Ticker.lnk")


class Installer(unittest.TestCase):
    """vornic-ticker-setup.exe /S, then the uninstaller /S."""

    def test_silent_install_and_uninstall(self):
        setup = required(SETUP, "TICKER_E2E_SETUP")
        with open(os.path.join(os.path.dirname(setup), "vornic-ticker.exe"), "rb") as f:
            program = f.read()
        with Desktop() as d:
            folder = d.drive_c(*FOLDER)
            shortcut = d.drive_c(*SHORTCUT)
            exe = os.path.join(folder, "vornic-ticker.exe")
            uninstaller = os.path.join(folder, "uninstall.exe")

            d.wine([setup, "/S"], timeout=TIMEOUT)
            with self.subTest("installed"):
                with open(exe, "rb") as f:
                    self.assertEqual(f.read(), program, "the installed program is the build's")
                self.assertTrue(os.path.isfile(uninstaller))
                self.assertTrue(os.path.isfile(shortcut))
                with open(shortcut, "rb") as f:
                    link = f.read()
                self.assertTrue(b"vornic-ticker.exe" in link or
                                "vornic-ticker.exe".encode("utf-16-le") in link,
                                "the shortcut starts the program")
                expected = {
                    "DisplayName": "Vornic Desktop Ticker",
                    "Publisher": "Vornic",
                    "InstallLocation": r"C:\Program Files\Vornic Ticker",
                    "UninstallString": r'"C:\Program Files\Vornic Ticker\uninstall.exe"',
                    "QuietUninstallString":
                        r'"C:\Program Files\Vornic Ticker\uninstall.exe" /S',
                }
                for name, value in expected.items():
                    self.assertEqual(d.reg_value(UNINSTALL_KEY, name), value, name)

            # The ticker's log-on entry, as its settings make it.
            d.reg(["add", RUN_KEY, "/v", RUN_VALUE, "/d", r"C:\Program Files\Vornic Ticker"
                   r"\vornic-ticker.exe", "/f"])
            # The uninstaller copies itself away and runs from there: wait for its work.
            d.wine([uninstaller, "/S"], timeout=TIMEOUT)
            def left():
                """What the uninstallation has yet to remove."""
                return {name for name, there in (
                    ("the program's folder", os.path.exists(folder)),
                    ("the shortcut", os.path.exists(shortcut)),
                    ("the Add or Remove Programs entry",
                     d.reg_value(UNINSTALL_KEY, "DisplayName") is not None),
                    ("the Run value", d.reg_value(RUN_KEY, RUN_VALUE) is not None)) if there}
            try:
                wait_for(lambda: not left(), TIMEOUT, interval=0.2, what="the uninstallation")
            except TimeoutError:
                self.fail(f"the uninstallation left {', '.join(sorted(left()))}")


if __name__ == "__main__":
    unittest.main()
