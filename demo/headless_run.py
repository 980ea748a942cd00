"""Runs the ticker for a while on a private virtual desktop and tells what it saw.

Usage: python3 -m demo.headless_run BINARY OUTPUT_FOLDER [--seconds N] [--wine-prefix PREFIX]

The ticker (built for the demo feed and time servers) runs from a fresh program folder
on a virtual 1280 x 1024 screen with a null sound sink, its home and XDG folders in a
temporary folder. Once it shows headlines, the hidden key Shift+Ctrl+Alt+F1 forces a
test download, which starts breaking news with the alert sound. The run saves a picture
of the bar each time it shows something new, records the speakers around the alert,
closes the ticker as the desktop would when the time is up and prints a report. With
--wine-prefix, BINARY is the Windows build, run under Wine in PREFIX (made when it is not
there).
"""

import argparse
import os
import shutil
import sys
import time

from demo.desktop import (BAR_HEIGHT, BarWatcher, Desktop, loud_seconds, wait_for, wav_samples,
                          write_wav)
from demo.wine import WineDesktop

TITLE_PREFIX = "Vornic News: Top Story: "
ROTATION = 5  # the bar rotates the feed's first five stories


def feed_items(news_path):
    """The stories of the ticker's feed copy as (title, description): the lines after each
    "<item>" line, cut as the ticker cuts them (enough for a report)."""
    try:
        with open(news_path, encoding="latin-1") as f:
            lines = f.read().splitlines()
    except OSError:
        return []
    items = []
    for i, line in enumerate(lines[:-3]):
        if "<item>" in line:
            title = lines[i + 1].split("<title>", 1)[-1][:-8]
            items.append(title.replace("&amp;", "&").replace("&quot;", '"'))
    return items


def plural(n, word, words=None):
    """`n` words in words: "1 story", "2 stories"."""
    return f"{n} {word}" if n == 1 else f"{n} {words or word + 's'}"


class Report:
    """Lines of the report as they happen, each with the seconds since `start`."""

    def __init__(self, start):
        self.start = start

    def line(self, text):
        print(f"{time.monotonic() - self.start:6.1f} s  {text}", flush=True)


def run(binary, out, seconds, wine_prefix=None):
    """Runs the ticker `binary` for `seconds`, keeps what it saw in the folder `out` and
    prints the report; returns the exit status: 0 when the ticker showed news. With
    `wine_prefix`, `binary` is the Windows build, run under Wine in that prefix."""
    os.makedirs(out, exist_ok=True)
    shots = os.path.join(out, "headlines")
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    for name in ("bar-at-rest.png", "bar-breaking-news.png", "bar-breaking-story.png",
                 "alert.wav", "screen.png"):
        if os.path.exists(os.path.join(out, name)):
            os.remove(os.path.join(out, name))

    with (WineDesktop(wine_prefix) if wine_prefix else Desktop()) as d:
        print(f"Vornic Desktop Ticker: a {seconds:g}-second run on a virtual "
              f"{d.width} x {d.height} screen (no display was set)", flush=True)
        print(f"  program folder: {d.program}, a temporary one with a fresh copy of {binary}"
              f"\n    (its files are copied to {os.path.relpath(out)}/program-folder/ at the end)",
              flush=True)
        print("  home and XDG folders: a temporary folder, so your own settings and autostart "
              "entries stay untouched\n", flush=True)
        start = time.monotonic()
        report = Report(start)
        d.start_ticker(binary, log_path=os.path.join(out, "ticker.log"))
        deadline = start + seconds

        bar = d.wait_window()
        geometry = wait_for(lambda: (lambda g: g if g[3] == BAR_HEIGHT else None)(d.geometry(bar)),
                            10, what="the bar's size")
        x, y, w, h = geometry
        report.line(f"the bar is up: {w} x {h} pixels at ({x}, {y}), on the bottom edge "
                    f"of the screen" if y + h == d.height else
                    f"the bar is up: {w} x {h} pixels at ({x}, {y})")
        title = d.title(bar)
        report.line(f'window title: "{title}"')

        watcher = BarWatcher(d, (0, d.height - BAR_HEIGHT, d.width, BAR_HEIGHT))
        news = title.startswith(TITLE_PREFIX)  # the first download has arrived
        first_news_at = None
        current = 0             # the rotation's next item, as the bar counts it
        breaking = False
        banner_next = True
        headlines_seen = []
        trigger_at = None
        pressed_at = None
        recording = None
        record_until = None
        alert_seconds = None
        breaking_ended = None
        items = []

        while time.monotonic() < deadline or recording:
            now = time.monotonic()
            if d.ticker.poll() is not None:
                report.line(f"the ticker ended by itself (exit status {d.ticker.returncode})")
                break
            new_title = d.title(bar)
            if new_title != title:
                title = new_title
                report.line(f'window title: "{title}"')
                news = news or title.startswith(TITLE_PREFIX)
            shot = watcher.poll()
            if shot and news:
                if first_news_at is None:
                    first_news_at = now
                    items = feed_items(d.program_file("news.txt"))
                    trigger_at = max(now + 2, start + seconds * 0.4)
                    trigger_at = min(trigger_at, max(now + 2, deadline - 12))
                number = len(headlines_seen) + 1
                path = shot.save(os.path.join(shots, f"{number:02d}.png"))
                rel = os.path.relpath(path)
                if BarWatcher.breaking(shot):
                    if not breaking:
                        breaking, banner_next = True, True
                        shot.save(os.path.join(out, "bar-breaking-news.png"))
                    if banner_next:
                        what = "BREAKING NEWS banner above the top story's title (white band)"
                    else:
                        what = f"breaking story: {items[0].upper() if items else '?'}"
                        if not os.path.exists(os.path.join(out, "bar-breaking-story.png")):
                            shot.save(os.path.join(out, "bar-breaking-story.png"))
                    banner_next = not banner_next
                else:
                    if breaking:
                        breaking, current = False, 1
                        breaking_ended = now
                        report.line("breaking news is over (the download 31 s after the "
                                    "test download), back to the rotation")
                    if not os.path.exists(os.path.join(out, "bar-at-rest.png")):
                        shot.save(os.path.join(out, "bar-at-rest.png"))
                    headline = items[current].upper() if current < len(items) else "?"
                    what = f"headline (story {current + 1} of the feed): {headline}"
                    current = (current + 1) % ROTATION
                headlines_seen.append(what)
                report.line(f"{what}  -> {rel}")

            if trigger_at and pressed_at is None and now >= trigger_at:
                recording = d.record()
                d.focus(bar)
                d.key("shift+ctrl+alt+F1")
                pressed_at = time.monotonic()
                record_until = pressed_at + 7.0
                report.line("pressed the hidden key Shift+Ctrl+Alt+F1: a test download, "
                            "which brings breaking news")
            if recording and time.monotonic() >= record_until:
                samples = recording.stop()
                write_wav(os.path.join(out, "alert.wav"), samples)
                alert_seconds = loud_seconds(samples)
                recording = None
                report.line(f"recorded the speakers for 7 s around the alert: "
                            f"{alert_seconds:.1f} s of sound -> {os.path.relpath(out)}/alert.wav")
            time.sleep(0.1)

        ended_by_itself = d.ticker.poll() is not None
        d.grab(0, 0, d.width, d.height).save(os.path.join(out, "screen.png"))
        files_running = d.program_files()
        alert_file = d.program_file("breakingnewssfx.wav")
        alert_file_seconds = (loud_seconds(wav_samples(alert_file))
                              if os.path.exists(alert_file) else None)
        settings = ""
        if os.path.exists(d.program_file("settings.ini")):
            settings = d.read_program_file("settings.ini").decode("latin-1").replace("\r\n", "\n")
        autostart = os.path.join(d.config_home, "autostart", "vornic-ticker.desktop")
        has_autostart = os.path.exists(autostart)
        status = d.ticker.returncode
        if not ended_by_itself:
            report.line("time is up: closing the ticker as the desktop does (WM_DELETE_WINDOW)")
            d.close_window(bar)
            try:
                status = d.ticker.wait(10)
            except Exception:
                report.line("the ticker did not end within 10 s; stopping it")
                d.ticker.kill()
                status = d.ticker.wait()
        files_after = d.program_files()
        kept = os.path.join(out, "program-folder")
        shutil.rmtree(kept, ignore_errors=True)
        os.makedirs(kept)
        for name in files_after:
            if name != "vornic-ticker":
                shutil.copy2(d.program_file(name), kept)

    # The report.
    print()
    print("What the ticker did")
    if first_news_at is None:
        print("  It showed no news: the feed never arrived (see ticker.log and the servers' log).")
    else:
        print(f"  First headline {first_news_at - start:.1f} s after the start; "
              f"{plural(len(headlines_seen), 'change')} of the bar seen.")
        if items:
            print(f"  The feed it downloaded (news.txt) has "
                  f"{plural(len(items), 'story', 'stories')}; "
                  f"the bar rotates the first {min(ROTATION, len(items))}:")
            for i, t in enumerate(items[:ROTATION]):
                print(f"    {i + 1}. {t}")
    if pressed_at is not None:
        seen = "seen" if any("BREAKING" in s for s in headlines_seen) else "NOT seen"
        print(f"  Breaking news: {seen} after the hidden key"
              + (f"; over again {breaking_ended - pressed_at:.0f} s later." if breaking_ended else
                 " (still on when the run ended: it lasts until the download 31 s after it)."))
    if alert_seconds is not None:
        print(f"  Sound: {alert_seconds:.1f} s of sound recorded around the alert"
              + (f" (the alert file itself has {alert_file_seconds:.1f} s of sound in its "
                 "4.55 s)." if alert_file_seconds is not None else "."))
    print(f"  It {'ended by itself' if ended_by_itself else 'closed when asked'} "
          f"with exit status {status}.")
    print()
    print("Files the ticker kept in its program folder (next to its executable)")
    notes = {"settings.ini": "its five settings",
             "news.txt": "its copy of the last feed download",
             "breakingnewssfx.wav": "the alert sound, kept only while it runs"}
    for name, size in files_running.items():
        if name == "vornic-ticker":
            continue
        gone = "" if name in files_after else "  (removed when it closed)"
        print(f"  {name:22} {size:>9,} bytes  {notes.get(name, '')}{gone}")
    if settings:
        print("  settings.ini holds: "
              + ", ".join(line for line in settings.split("\n")[1:] if line))
    entry = ("an autostart entry was written in the private home" if has_autostart
             else "no autostart entry")
    print(f"  Log-on start: {entry} (Startup=True); your own ~/.config/autostart is untouched.")
    print()
    rel = os.path.relpath(out)
    print(f"Pictures and sound, in {rel}/")
    for name, what in (("bar-at-rest.png", "the bar showing a headline"),
                       ("bar-breaking-news.png", "breaking news: the banner"),
                       ("bar-breaking-story.png", "breaking news: the story"),
                       ("screen.png", "the whole screen at the end"),
                       ("alert.wav", "the speakers around the alert")):
        if os.path.exists(os.path.join(out, name)):
            print(f"  {name:24} {what}")
    print("  headlines/               the bar each time it changed "
          f"({plural(len(headlines_seen), 'picture')})")
    print("  program-folder/          settings.ini and news.txt as the ticker left them")
    print("  ticker.log               the ticker's own output")
    return 0 if first_news_at is not None else 1


def main():
    """Runs the ticker as the command line says; exits with `run`'s status."""
    parser = argparse.ArgumentParser(prog="python3 -m demo.headless_run",
                                     description=__doc__.split("\n\n")[0])
    parser.add_argument("binary")
    parser.add_argument("out")
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--wine-prefix", help="run the Windows build under Wine in this prefix")
    args = parser.parse_args()
    if args.seconds <= 0:
        parser.error("--seconds must be positive")
    sys.exit(run(os.path.abspath(args.binary), os.path.abspath(args.out), args.seconds,
                 os.path.abspath(args.wine_prefix) if args.wine_prefix else None))


if __name__ == "__main__":
    main()
