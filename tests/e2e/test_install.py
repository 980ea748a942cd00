"""The ticker installed like any desktop program, and the installed copy run once.

`cmake --install` of this build goes into a temporary prefix. The installed program's
folder must then be one that it cannot write, as under /usr. Permission bits do not stop
root, so the prefix is bound read-only onto itself in a private mount namespace that only
the installed ticker lives in (for a user other than root, inside a user namespace of its
own). The namespace also has a network of its own with nothing in it: the installed copy is
built for the real news and time servers, and asks nothing of the outside world here.
"""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from demo.desktop import wait_for
from harness import ALERT_FILE_SIZE, BINARY, Desktop, docked, snapshot

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ICON_SIZES = (16, 32, 48, 64, 128)


def build_folder():
    """The build folder of this test run: the nearest folder above the end-to-end binary
    that holds a CMakeCache.txt."""
    folder = os.path.dirname(os.path.abspath(BINARY))
    while not os.path.exists(os.path.join(folder, "CMakeCache.txt")):
        parent = os.path.dirname(folder)
        if parent == folder:
            raise RuntimeError(f"no build folder above {BINARY}")
        folder = parent
    return folder


def install(prefix):
    """Installs this build into `prefix`, as `cmake --install` does."""
    result = subprocess.run(["cmake", "--install", build_folder(), "--prefix", prefix],
                            capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise AssertionError(f"cmake --install failed:\n{result.stdout}{result.stderr}")


def desktop_entry(path):
    """The [Desktop Entry] group as a dict."""
    entry, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                entry[key] = value
    return entry


def png_size(path):
    """(width, height) of a PNG file."""
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


READ_ONLY_PREFIX = r"""
set -e
mount --bind "$1" "$1"
mount -o remount,bind,ro "$1"
if touch "$1/bin/.write-probe" 2>/dev/null; then
  echo "the bound prefix is still writable" >&2
  exit 97
fi
exec "$1/bin/vornic-ticker"
"""


def isolation():
    """unshare's arguments for a private mount namespace and an empty network."""
    args = ["unshare", "--mount", "--net", "--propagation", "private"]
    if os.geteuid() != 0:
        args[1:1] = ["--user", "--map-root-user"]
    return args


def read_only_command(prefix):
    """The command that runs the installed ticker with `prefix` read-only for it."""
    return isolation() + ["sh", "-c", READ_ONLY_PREFIX, "sh", prefix]


def can_isolate():
    """True when a private mount namespace can bind a folder read-only here."""
    probe = subprocess.run(isolation() + [
        "sh", "-c", 'd=$(mktemp -d) && mount --bind "$d" "$d" && '
        'mount -o remount,bind,ro "$d" && ! touch "$d/x" 2>/dev/null; s=$?; '
        'umount "$d"; rmdir "$d"; exit $s'], capture_output=True)
    return probe.returncode == 0


class Install(unittest.TestCase):
    """The installed files, and the installed copy run from a folder it cannot write."""

    def setUp(self):
        self.prefix = tempfile.mkdtemp(prefix="ticker-install-")
        self.addCleanup(self.remove_prefix)

    def remove_prefix(self):
        shutil.rmtree(self.prefix, ignore_errors=True)

    def test_installs_the_program_its_menu_entry_and_its_icon(self):
        install(self.prefix)

        exe = os.path.join(self.prefix, "bin", "vornic-ticker")
        self.assertTrue(os.access(exe, os.X_OK), "bin/vornic-ticker is executable")

        entry_path = os.path.join(self.prefix, "share", "applications", "vornic-ticker.desktop")
        check = subprocess.run(["desktop-file-validate", entry_path], capture_output=True,
                               text=True)
        self.assertEqual((check.returncode, check.stdout + check.stderr), (0, ""))
        entry = desktop_entry(entry_path)
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Name"], "Vornic Desktop Ticker")
        self.assertEqual(entry["Icon"], "vornic-ticker")
        self.assertEqual(entry["Exec"].split()[0], os.path.basename(exe),
                         "the menu entry starts the installed program (found on PATH)")
        self.assertEqual(entry["Categories"].split(";")[:2], ["Network", "News"])

        for size in ICON_SIZES:
            with self.subTest(size=size):
                icon = os.path.join(self.prefix, "share", "icons", "hicolor", f"{size}x{size}",
                                    "apps", "vornic-ticker.png")
                self.assertEqual(png_size(icon), (size, size))
                with open(icon, "rb") as a, open(os.path.join(
                        SOURCE, "resources", "icon", f"icon{size}.png"), "rb") as b:
                    self.assertEqual(a.read(), b.read())

    def test_an_installed_copy_keeps_its_files_in_the_users_data_folder(self):
        if not can_isolate():
            self.skipTest("no private mount namespace here (unshare, mount --bind): the "
                          "installed folder cannot be made read-only for the ticker alone")
        install(self.prefix)
        installed = snapshot(self.prefix)
        exe = os.path.join(self.prefix, "bin", "vornic-ticker")

        with Desktop(1024, 768, workarea=(0, 0, 1024, 738)) as d:
            data = os.path.join(d.home, ".local", "share", "vornic-ticker")
            log = open(os.path.join(d.root, "installed-ticker.log"), "wb")
            self.addCleanup(log.close)
            d.ticker = subprocess.Popen(read_only_command(self.prefix), env=d.env(),
                                        cwd=d.root, stdout=log, stderr=subprocess.STDOUT)

            def shown_bar():
                self.fail_if_ended(d)
                return next(iter(d.windows()), None)

            bar = wait_for(shown_bar, 15, what="the installed ticker's bar")
            wait_for(lambda: d.geometry(bar) == docked(d.workarea), 10, what="the docked bar")

            settings = wait_for(lambda: os.path.exists(os.path.join(data, "settings.ini")), 10,
                                what="settings.ini in the data folder")
            self.assertTrue(settings)
            with open(os.path.join(data, "settings.ini"), "rb") as f:
                self.assertTrue(f.read().startswith(b"[Settings]\r\n"))
            with open(os.path.join(data, "breakingnewssfx.wav"), "rb") as f:
                self.assertEqual(len(f.read()), ALERT_FILE_SIZE)
            with open(os.path.join(d.home, ".config", "autostart",
                                   "vornic-ticker.desktop")) as f:
                self.assertIn(f'Exec="{exe}"', f.read())
            self.assertEqual(snapshot(self.prefix), installed,
                             "nothing written into the installed folder")

            d.close_window(bar)
            self.assertEqual(d.ticker.wait(10), 0)
            self.assertFalse(os.path.exists(os.path.join(data, "breakingnewssfx.wav")))
            self.assertTrue(os.path.exists(os.path.join(data, "settings.ini")))
            self.assertEqual(snapshot(self.prefix), installed)

    def fail_if_ended(self, d):
        if d.ticker.poll() is not None:
            with open(os.path.join(d.root, "installed-ticker.log"), "rb") as f:
                self.fail(f"the installed ticker ended with status {d.ticker.returncode}: "
                          f"{f.read().decode(errors='replace')}")


if __name__ == "__main__":
    unittest.main()
