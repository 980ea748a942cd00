"""The ticker installed like any desktop program, and the installed copy run once; the Debian
package made, checked, installed, run and removed.

`cmake --install` of this build goes into a temporary prefix. The installed program's
folder must then be one that it cannot write, as under /usr. Permission bits do not stop
root, so the prefix is bound read-only onto itself in a private mount namespace that only
the installed ticker lives in (for a user other than root, inside a user namespace of its
own). The namespace also has a network of its own with nothing in it: the installed copy is
built for the real news and time servers, and asks nothing of the outside world here.

The Debian package (`cpack -G DEB`) is checked with lintian and appstreamcli, then installed
with dpkg as root in a private mount namespace whose /usr, /etc and /var are overlays on a
memory file system: the machine's own stay as they were. There the installed ticker runs as
root and as an ordinary user, each keeping its files in its own data folder, and the package
is removed again.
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


PACKAGE_RUN = r"""
set -eu
export PATH="/usr/sbin:/usr/bin:/sbin:/bin:$PATH"
deb="$1"; work="$2"
mkdir -p "$work"
mount -t tmpfs tmpfs "$work"
for d in /usr /etc /var; do
  mkdir -p "$work/upper$d" "$work/work$d"
  mount -t overlay overlay -o "lowerdir=$d,upperdir=$work/upper$d,workdir=$work/work$d" "$d"
done
report() { echo "$1=$2"; }

dpkg -i "$deb" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; exit 90; }
report installed "$(dpkg-query -W -f='${Status}' vornic-ticker)"
dpkg -L vornic-ticker > "$work/files"
report man "$(man -w vornic-ticker)"
bin_before="$(ls -a /usr/bin | md5sum)"

# run USER HOME [DATA_HOME]: the installed ticker as USER (root, or a user id) with HOME,
# until its files are there, then ended as by its close button (SIGTERM).
run() {
  user="$1"; home="$2"; data="${3:-$home/.local/share}"
  mkdir -p "$home/run" && chmod 700 "$home/run"
  [ "$user" = root ] || chown -R "$user:$user" "$home"
  as=""; [ "$user" = root ] || as="setpriv --reuid=$user --regid=$user --clear-groups"
  env HOME="$home" XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$home/.config"     XDG_RUNTIME_DIR="$home/run" SDL_AUDIODRIVER=dummy $as /usr/bin/vornic-ticker     > "$home/ticker.log" 2>&1 &
  pid=$!
  deadline=$(( $(date +%s) + 30 ))
  while [ ! -s "$data/vornic-ticker/breakingnewssfx.wav" ] && kill -0 "$pid" 2>/dev/null         && [ "$(date +%s)" -lt "$deadline" ]; do
    sleep 0.1
  done
  report "$4.files" "$(ls "$data/vornic-ticker" 2>/dev/null | tr '
' ' ')"
  report "$4.autostart" "$(grep -h '^Exec=' "$home/.config/autostart/vornic-ticker.desktop" 2>/dev/null)"
  kill -TERM "$pid" 2>/dev/null || true
  status=0; wait "$pid" || status=$?
  report "$4.status" "$status"
  report "$4.log" "$(tr '
' ' ' < "$home/ticker.log")"
}
run root "$work/root-home" "" root
report root.bin_unchanged "$([ "$(ls -a /usr/bin | md5sum)" = "$bin_before" ] && echo yes || echo no)"
run 65534 "$work/user-home" "" user
# Without a folder it can write, the ticker says which it tried and ends.
mkdir -p "$work/none-home" && : > "$work/none-home/a-file"
run root "$work/none-home" "$work/none-home/a-file" none

dpkg -r vornic-ticker > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; exit 91; }
left=""
while read -r f; do [ -e "$f" ] && [ ! -d "$f" ] && left="$left $f"; done < "$work/files"
report removed.left "$left"
report removed.status "$(dpkg-query -W -f='${Status}' vornic-ticker 2>/dev/null || true)"
"""


def tool_output(args):
    """The output of a checking tool: (exit status, standard output and error)."""
    try:
        result = subprocess.run(args, capture_output=True, text=True, timeout=300)
    except FileNotFoundError:
        raise AssertionError(f"{args[0]} is not installed: it checks the package "
                             "(scripts/install-deps installs the tools of the tests)") from None
    return result.returncode, result.stdout + result.stderr


class DebianPackage(unittest.TestCase):
    """The Debian package: lintian's and AppStream's checks, and dpkg's installation, the
    installed ticker run as root and as a user, and its removal."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="ticker-deb-")
        os.chmod(cls.work, 0o755)  # the ordinary user's home is inside
        cls.addClassCleanup(shutil.rmtree, cls.work, ignore_errors=True)
        result = subprocess.run(["cpack", "-G", "DEB", "-B", cls.work, "--config",
                                 os.path.join(build_folder(), "CPackConfig.cmake")],
                                capture_output=True, text=True, timeout=300)
        debs = [name for name in os.listdir(cls.work) if name.endswith(".deb")]
        if result.returncode != 0 or len(debs) != 1:
            raise AssertionError(f"cpack made {debs}: {result.stdout}{result.stderr}")
        cls.deb = os.path.join(cls.work, debs[0])

    def test_lintian_finds_no_error_and_no_warning(self):
        status, output = tool_output(["lintian", "--info", "--fail-on", "error,warning",
                                      self.deb])
        tags = [line for line in output.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(tags, [], output)
        self.assertEqual(status, 0, output)

    def test_the_appstream_metadata_is_valid_and_shows_the_bar(self):
        tree = os.path.join(self.work, "tree")
        subprocess.run(["dpkg-deb", "-x", self.deb, tree], check=True)
        folder = os.path.join(tree, "usr", "share", "metainfo")
        (name,) = os.listdir(folder)
        status, output = tool_output(["appstreamcli", "validate", "--no-net", "--explain",
                                      os.path.join(folder, name)])
        self.assertEqual(status, 0, output)
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            metainfo = f.read()
        self.assertIn("<launchable type=\"desktop-id\">vornic-ticker.desktop</launchable>",
                      metainfo)
        width, height = png_size(os.path.join(SOURCE, "docs", "bar.png"))
        self.assertIn(f'width="{width}" height="{height}"', metainfo, "the README's bar")

    def test_installed_run_as_root_and_as_a_user_and_removed(self):
        if os.geteuid() != 0:
            self.skipTest("dpkg installs the package as root only")
        if not can_isolate():
            self.skipTest("no private mount namespace here: the package would be installed "
                          "on this machine itself")
        with Desktop(1024, 768) as d:
            env = d.env()
            env.pop("PULSE_SERVER", None)
            result = subprocess.run(
                ["unshare", "--mount", "--net", "--propagation", "private",
                 "sh", "-c", PACKAGE_RUN, "sh", self.deb, os.path.join(self.work, "root")],
                env=env, capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stderr)
        report = dict(line.split("=", 1) for line in result.stdout.splitlines() if "=" in line)
        files = "breakingnewssfx.wav settings.ini "
        expected = {
            "installed": "install ok installed",
            "man": "/usr/share/man/man1/vornic-ticker.1.gz",
            "root.files": files,
            "root.autostart": 'Exec="/usr/bin/vornic-ticker"',
            "root.status": "0",
            "root.bin_unchanged": "yes",
            "user.files": files,
            "user.autostart": 'Exec="/usr/bin/vornic-ticker"',
            "user.status": "0",
            "none.files": "",
            "none.status": "1",
            "removed.left": "",
            "removed.status": "",
        }
        for key, value in expected.items():
            with self.subTest(key):
                self.assertEqual(report.get(key), value, result.stdout)
        self.assertIn("It tried:   your data folder, ", report["none.log"])
        self.assertIn("/none-home/a-file/vornic-ticker: no file can be written there",
                      report["none.log"])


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
