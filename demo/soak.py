"""A soak of the ticker: the demo world misbehaving in turn for minutes or hours, a download
forced every few seconds, and what the program's process holds over that time.

Usage: python3 -m demo.soak BINARY OUT --news-port P --time-port Q [--minutes N]
           [--force-every S] [--seed N] [--wine-prefix PREFIX --probe PROBE]

BINARY is the ticker built for a feed server on 127.0.0.1:P and a Daytime server on
127.0.0.1:Q (scripts/soak builds it). It runs on a private desktop (demo.desktop; with
--wine-prefix BINARY is the Windows build, run under Wine in PREFIX: demo.wine) against the
demo world's two servers, which take the turns of demo.turns: a new way each turn, the feed
server's nine and the Daytime server's five in cycles of their own, so that a long run meets
every pairing. Every S seconds (default 5) the hidden key Shift+Ctrl+Alt+F1 forces a download.
Each second the process's resident memory and open files are read from /proc, and under Wine
its handles and GDI objects from PROBE (ticker-probe.exe, in the same Wine prefix); news.txt is
checked whole (the copy of one body the server sent) and the desktop for windows of the
program other than the bar.

At the end both servers behave and one more download is forced; the final state must be
right: the title shows the last feed's top story, news.txt is that feed's copy byte for byte,
the program folder holds only the program's files, and the program ends at its close request
with status 0, its alert copy removed. No sanitizer may have reported (the Linux build of
scripts/soak has AddressSanitizer and UndefinedBehaviorSanitizer).

A measure stayed flat when the median of its last quarter of samples is above the median of
its second quarter (the first quarter is the start-up) by no more than its bound: for memory
8 MiB or 10 %, for open files 2 or 10 %, for handles 8 or 10 %, for GDI objects 4 or 10 %,
whichever is more. The report shows each measure as a line of values over time with its
verdict, and is kept in OUT/report.txt with every sample in OUT/samples.csv and the
program's output in OUT/ticker.log.

Exit status 0 when the program lived through it all, no sanitizer reported, every measure
stayed flat and the final state is right; 1 otherwise.
"""

import argparse
import csv
import os
import queue
import re
import statistics
import subprocess
import sys
import threading
import time

from demo import turns, world
from demo.desktop import Desktop, wait_for
from demo.wine import EXE_NAME, WineDesktop

TITLE_PREFIX = "Vornic News: Top Story: "
PROGRAM_FILES = ("breakingnewssfx.wav", "news.txt", "settings.ini")
ALERT_FILE = "breakingnewssfx.wav"
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "AddressSanitizer:",
                   "runtime error:")
# A small quarantine of freed memory (the default holds 256 MiB), so that the resident
# memory of the sanitized program settles within its first minutes instead of growing for
# an hour; a use after free is still found while the memory waits there.
SANITIZER_ENVIRONMENT = {"ASAN_OPTIONS": "quarantine_size_mb=16",
                         "UBSAN_OPTIONS": "print_stacktrace=1"}
POINTS = 13  # values shown on a measure's line
MIB = 1024 * 1024


class Measure:
    """One measure sampled over the run: its name, how a value is shown, and its bound of
    growth (`absolute` in its unit or `relative` of the second quarter's median, whichever
    is more)."""

    def __init__(self, key, name, shown, absolute, relative=0.10):
        self.key, self.name, self.shown = key, name, shown
        self.absolute, self.relative = absolute, relative

    def verdict(self, values):
        """(flat, text): whether the values stayed flat, and why, in words."""
        if len(values) < 8:
            return True, "too few samples to judge"
        quarter = len(values) // 4
        second = statistics.median(values[quarter:2 * quarter])
        last = statistics.median(values[-quarter:])
        bound = max(self.absolute, self.relative * second)
        flat = last - second <= bound
        return flat, (f"{'flat' if flat else 'GREW'}: median {self.shown(last)} in the last "
                      f"quarter, {self.shown(second)} in the second (bound +{self.shown(bound)})")


MEASURES = (
    Measure("rss", "memory (MiB)", lambda v: f"{v / MIB:.1f}", 8 * MIB),
    Measure("files", "open files", lambda v: f"{v:g}", 2),
    Measure("handles", "handles", lambda v: f"{v:g}", 8),
    Measure("gdi", "GDI objects", lambda v: f"{v:g}", 4),
)


def clock(seconds):
    """`seconds` as m:ss."""
    return f"{int(seconds) // 60}:{int(seconds) % 60:02d}"


class Report:
    """The report's lines: printed as they come and kept for report.txt."""

    def __init__(self):
        self.lines = []

    def __call__(self, text=""):
        print(text, flush=True)
        self.lines.append(text)

    def save(self, path):
        with open(path, "w") as f:
            f.write("\n".join(self.lines) + "\n")


class Probe:
    """ticker-probe.exe under Wine, counting the handles and GDI objects of the ticker's
    process at each `sample()`."""

    LINE = re.compile(r"handles=(-?\d+) \(([^)]*)\) gdi=(-?\d+) \(([^)]*)\)")

    def __init__(self, desktop, probe):
        self.process = subprocess.Popen(["wine", probe, "counts", EXE_NAME], env=desktop.env(),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        self.lines = queue.Queue()
        self.methods = None
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.strip())
        self.lines.put(None)

    def sample(self, timeout=20):
        """{"handles": n, "gdi": n}, or {} when the probe did not answer or the process is
        gone."""
        try:
            self.process.stdin.write("\n")
            self.process.stdin.flush()
            line = self.lines.get(timeout=timeout)
        except (OSError, queue.Empty):
            return {}
        match = self.LINE.fullmatch(line or "")
        if not match:
            return {}
        self.methods = (match.group(2), match.group(4))
        counts = {"handles": int(match.group(1)), "gdi": int(match.group(3))}
        return {k: v for k, v in counts.items() if v >= 0}

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def process_sample(pid):
    """{"rss": bytes, "files": n} of the process `pid` from /proc; {} once it is gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            status = dict(line.split(":", 1) for line in f if ":" in line)
        files = len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return {}
    return {"rss": int(status["VmRSS"].split()[0]) * 1024, "files": files}


def timeline(samples, key):
    """The values of `key` at POINTS moments spread over the run, as (seconds, value)."""
    values = [(s["t"], s[key]) for s in samples if key in s]
    if len(values) <= POINTS:
        return values
    return [values[round(i * (len(values) - 1) / (POINTS - 1))] for i in range(POINTS)]


class Soak:
    """One run: the desktop, the servers, the turns, the samples and the findings."""

    def __init__(self, args):
        self.args = args
        self.windows = bool(args.wine_prefix)
        self.report = Report()
        self.samples = []
        self.findings = []  # what went wrong, in words
        self.presses = 0
        self.focus_failures = 0
        self.torn_copies = 0
        self.probe = None

    def fail(self, text):
        if text not in self.findings:
            self.findings.append(text)
            self.report(f"  !! {text}")

    def run(self):
        args, report = self.args, self.report
        os.makedirs(args.out, exist_ok=True)
        seconds = args.minutes * 60
        turn_seconds = min(20.0, max(4.0, seconds / len(turns.FEED_TURNS)))
        rng = turns.seeded(args.seed)
        feed, daytime = world.FeedServer(args.news_port), world.DaytimeServer(args.time_port)
        for server in (feed, daytime):
            try:
                server.start()
            except world.PortTaken as taken:
                report(f"{taken}: end what holds it, or build the soak's program for other "
                       "ports")
                return 1
        desktop = (WineDesktop(args.wine_prefix) if self.windows
                   else Desktop(environment=SANITIZER_ENVIRONMENT))
        feed_turns = turns.FeedTurns(feed, rng)
        time_turns = turns.DaytimeTurns(daytime, rng)
        try:
            with desktop as d:
                feed_turns.take("good")
                time_turns.take("answering")
                kind = "the Windows build under Wine" if self.windows else (
                    "the Linux build with AddressSanitizer and UndefinedBehaviorSanitizer")
                report(f"Soak of {args.minutes:g} min: {os.path.basename(args.binary)}, "
                       f"{kind}")
                report(f"  feed turns of {turn_seconds:g} s: {', '.join(turns.FEED_TURNS)}")
                report(f"  time turns of {turn_seconds:g} s: {', '.join(turns.TIME_TURNS)}")
                report(f"  a download forced every {args.force_every:g} s (Shift+Ctrl+Alt+F1); "
                       f"samples each second; seed {args.seed}")
                report()
                d.start_ticker(args.binary, log_path=os.path.join(args.out, "ticker.log"))
                bar = d.wait_window(timeout=60, what="the bar")
                wait_for(lambda: d.title(bar).startswith(TITLE_PREFIX), 60,
                         what="the first download's title")
                if self.windows:
                    self.probe = Probe(d, args.probe)
                self.soak(d, bar, feed_turns, time_turns, seconds, turn_seconds)
                if d.ticker.poll() is None:
                    self.finish(d, bar, feed_turns, time_turns)
        finally:
            if self.probe:
                self.probe.close()
            feed.stop()
            daytime.stop()
        self.summary(feed, daytime, feed_turns)
        report.save(os.path.join(args.out, "report.txt"))
        return 0 if not self.findings else 1

    def soak(self, d, bar, feed_turns, time_turns, seconds, turn_seconds):
        """The turns, the forced downloads and the samples, for `seconds`."""
        report, args = self.report, self.args
        start = time.monotonic()
        self.start = start
        next_force, next_sample, turn = start + args.force_every, start, -1
        while time.monotonic() < start + seconds:
            now = time.monotonic()
            if d.ticker.poll() is not None:
                self.fail(f"the program ended {clock(now - start)} into the soak (exit status "
                          f"{d.ticker.returncode}), in the turn of {feed_turns.turn} and "
                          f"{time_turns.turn}")
                return
            if int((now - start) // turn_seconds) != turn:
                turn = int((now - start) // turn_seconds)
                feed_turns.take(turns.FEED_TURNS[turn % len(turns.FEED_TURNS)])
                time_turns.take(turns.TIME_TURNS[turn % len(turns.TIME_TURNS)])
                last = self.samples[-1] if self.samples else {}
                held = (f"  ({last['rss'] / MIB:.1f} MiB, {last['files']} files)"
                        if "rss" in last else "")
                report(f"  {clock(now - start)}  feed: {feed_turns.turn:13}  time: "
                       f"{time_turns.turn:14}{held}")
            if now >= next_force:
                next_force += args.force_every
                self.force(d, bar)
            if now >= next_sample:
                next_sample += 1.0
                self.sample(d, bar, feed_turns, now - start)
            time.sleep(0.05)

    def force(self, d, bar):
        """Presses the hidden key on the bar: a download at once."""
        try:
            d.focus(bar)
            d.key("shift+ctrl+alt+F1")
            self.presses += 1
        except (TimeoutError, RuntimeError):
            self.focus_failures += 1

    def sample(self, d, bar, feed_turns, elapsed):
        """One sample of the process, and the checks that go with it."""
        sample = {"t": elapsed, "feed": feed_turns.turn}
        sample.update(process_sample(d.ticker.pid))
        if self.probe:
            sample.update(self.probe.sample())
        self.samples.append(sample)
        try:
            with open(d.program_file("news.txt"), "rb") as f:
                copy = f.read()
        except OSError:
            copy = None
        if copy is not None and not feed_turns.is_whole_copy(copy):
            self.torn_copies += 1
            self.fail(f"news.txt is no whole copy of a feed the server sent ({len(copy)} bytes, "
                      f"{clock(elapsed)} into the soak)")
        others = [w for w in d.windows() if w != bar]
        if others:
            titles = ", ".join(f'"{d.title(w)}"' for w in others)
            self.fail(f"the program showed another window {clock(elapsed)} into the soak: "
                      f"{titles}")

    def finish(self, d, bar, feed_turns, time_turns):
        """Both servers behave, one more download; the final state."""
        report = self.report
        report()
        report("Final state")
        title = TITLE_PREFIX + feed_turns.final_story()
        time_turns.take("answering")
        body = feed_turns.body()
        for attempt in range(3):
            self.force(d, bar)
            try:
                # A download that waits for the slow turn's answer ends within 15 s first.
                wait_for(lambda: d.title(bar) == title, 40, interval=0.2,
                         what="the last feed's top story in the title")
                break
            except TimeoutError:
                if attempt == 2:
                    self.fail(f'the title is "{d.title(bar)}", not the last feed\'s "{title}"')
        report(f'  window title: "{d.title(bar)}"')
        try:
            copy = d.read_program_file("news.txt")
        except OSError:
            copy = None
        if copy == turns.crlf_copy(body):
            report(f"  news.txt: {len(copy):,} bytes, the last feed's copy byte for byte")
        else:
            self.fail("news.txt is not the last feed's copy "
                      f"({'missing' if copy is None else f'{len(copy):,} bytes'})")
        files = d.program_files()
        report("  program folder: " + ", ".join(f"{n} {s:,}" for n, s in files.items()))
        program = os.path.basename(d.program_file(EXE_NAME if self.windows else "vornic-ticker"))
        strangers = sorted(set(files) - set(PROGRAM_FILES) - {program})
        if strangers:
            self.fail(f"the program folder holds files that are not the program's: "
                      f"{', '.join(strangers)}")
        d.close_window(bar)
        try:
            status = d.ticker.wait(30)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end within 30 s of its close request")
            return
        alert_gone = not os.path.exists(d.program_file(ALERT_FILE))
        report(f"  closed by its close request: exit status {status}; the alert copy "
               f"{'removed' if alert_gone else 'STILL THERE'}")
        if status != 0:
            self.fail(f"the program ended with exit status {status}")
        if not alert_gone:
            self.fail("the alert copy stayed after the program ended")

    def summary(self, feed, daytime, feed_turns):
        """The measures over time, the counts, the sanitizers' word and the verdict."""
        report = self.report
        log_path = os.path.join(self.args.out, "ticker.log")
        reports = []
        if os.path.exists(log_path):
            with open(log_path, errors="replace") as f:
                reports = [line.rstrip() for line in f
                           if any(m in line for m in SANITIZER_MARKS)]
        if not self.windows:
            report(f"  sanitizers: {'no report' if not reports else reports[0]}")
        if reports:
            self.fail(f"a sanitizer reported: {reports[0]} (see {log_path})")

        report()
        report(f"Over time ({len(self.samples)} samples; every one in samples.csv)")
        for measure in MEASURES:
            points = timeline(self.samples, measure.key)
            if not points:
                continue
            values = [s[measure.key] for s in self.samples if measure.key in s]
            flat, verdict = measure.verdict(values)
            report(f"  {measure.name:14}" + "".join(f"{measure.shown(v):>8}" for _, v in points))
            report(f"  {'':14}" + "".join(f"{clock(t):>8}" for t, _ in points))
            report(f"  {'':14}{verdict}")
            if not flat:
                self.fail(f"{measure.name} grew: {verdict}")
        if self.probe and self.probe.methods:
            report(f"  (handles: {self.probe.methods[0]}; GDI objects: "
                   f"{self.probe.methods[1]})")
        with open(os.path.join(self.args.out, "samples.csv"), "w", newline="") as f:
            writer = csv.DictWriter(f, ["t", "feed", "rss", "files", "handles", "gdi"])
            writer.writeheader()
            writer.writerows(self.samples)

        report()
        served = ", ".join(f"{turn} {n}" for turn, n in feed_turns.served.items())
        report(f"Forced downloads: {self.presses} (focus not given {self.focus_failures} "
               f"times); feed requests: {len(feed.requests)} ({served}); time queries: "
               f"{len(daytime.times)}")
        report("Verdict: " + ("passed" if not self.findings else
                              f"FAILED: {'; '.join(self.findings)}"))


def main():
    """Runs the soak as the command line says; exits with its status."""
    parser = argparse.ArgumentParser(prog="python3 -m demo.soak",
                                     description=__doc__.split("\n\n")[0])
    parser.add_argument("binary")
    parser.add_argument("out")
    parser.add_argument("--minutes", type=float, default=20.0)
    parser.add_argument("--news-port", type=int, required=True)
    parser.add_argument("--time-port", type=int, required=True)
    parser.add_argument("--force-every", type=float, default=5.0)
    parser.add_argument("--seed", type=int, default=22)
    parser.add_argument("--wine-prefix", help="run the Windows build under Wine in this prefix")
    parser.add_argument("--probe", help="ticker-probe.exe, for the handles and GDI objects")
    args = parser.parse_args()
    if args.minutes <= 0 or args.force_every <= 0:
        parser.error("--minutes and --force-every must be positive")
    if bool(args.wine_prefix) != bool(args.probe):
        parser.error("--wine-prefix and --probe go together")
    args.binary = os.path.abspath(args.binary)
    args.out = os.path.abspath(args.out)
    if args.wine_prefix:
        args.wine_prefix = os.path.abspath(args.wine_prefix)
        args.probe = os.path.abspath(args.probe)
    sys.exit(Soak(args).run())


if __name__ == "__main__":
    main()
