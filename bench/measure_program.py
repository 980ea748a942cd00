"""Start-up time, peak memory and idle cost of the built ticker under a private X server,
each against the baseline window where one is named. Prints the figures.

Usage: python3 bench/measure_program.py TICKER BASELINE [RUNS] --news-port N --time-port N
       [--cpu-runs N]
(with the repository's root on PYTHONPATH, as scripts/bench runs it)

The ticker must be the end-to-end build (vornic-ticker-e2e), made for a feed server and a
Daytime server on those loopback ports: the demo world's servers serve it there.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

from demo import desktop, world, x11


TARGETS = {"start-up": 2.0, "memory": 1.45, "rotation": 0.30, "quiet": 0.03}
"""At most: start-up and peak memory as ratios to the baseline, processor shares in percent
of one core."""


def verdict(value, most):
    """'(target at most MOST: met)' or '... missed'."""
    return f"(target at most {most}: {'met' if value <= most else 'missed'})"


def cpu_seconds(pid):
    """CPU time of all the process's threads so far, to the nanosecond (schedstat)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as f:
            total += int(f.read().split()[0])
    return total / 1e9


def peak_kib(pid):
    """The process's peak resident memory so far, in KiB."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def stories():
    """Nine stories as long as a real feed's."""
    return [(f"Story number {i} of the benchmark feed with a realistic length",
             f"http://news.vornic.example/{i}",
             f"A description of story {i}, as long as the descriptions of a real feed tend to be.")
            for i in range(1, 10)]


STEPS = ["main", "application", "fonts", "services", "settings", "log-on-entry",
         "sound-output", "alert-copy", "time-query", "docked", "shown"]
"""The start-up marks the ticker writes with TICKER_STARTUP_MARKS set, in their order: the
entry into the program, the application object, the font database and substitutions, the
platform's services and the bar's window, then the steps of the form's load, the last of
them showing the bar."""


def start_once(d, watcher, exe, marks=False):
    """Starts `exe`, waits for its window to be mapped and closes it again. Returns the
    seconds from the start to the map, and with `marks` the ticker's start-up marks:
    {step: (seconds from the start, processor seconds so far, peak memory so far in KiB)}."""
    env = d.env()
    if marks:
        env["TICKER_STARTUP_MARKS"] = "1"
    watcher.forget_events()
    t0 = time.monotonic_ns()
    p = subprocess.Popen([exe], env=env, cwd=os.path.dirname(exe), stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE if marks else subprocess.DEVNULL, text=True)
    mapped = watcher.wait_map(30) - t0 / 1e9
    if os.path.basename(exe) == "vornic-ticker":
        d.close_window(d.wait_window(p))
    _, err = p.communicate(timeout=30)
    time.sleep(0.3)  # what the program's end set going settles before the next start
    steps = {}
    for line in (err or "").splitlines():
        fields = line.split()
        if len(fields) == 5 and fields[0] == "startup-mark":
            steps[fields[1]] = ((int(fields[2]) - t0) / 1e9, int(fields[3]) / 1e9,
                                int(fields[4]))
    return mapped, steps


def start_up(d, watcher, ticker, baseline, runs):
    """Start-up of the ticker and of the baseline, taking turns, and of the ticker writing
    its marks: the seconds to the map of each run, and each mark's values per run. The
    first round warms the caches and is dropped."""
    t_ticker, t_base, marks = [], [], {}
    for i in range(runs + 1):
        t, _ = start_once(d, watcher, ticker)
        b, _ = start_once(d, watcher, baseline)
        _, steps = start_once(d, watcher, ticker, marks=True)
        if i == 0:
            continue
        t_ticker.append(t)
        t_base.append(b)
        for step, values in steps.items():
            marks.setdefault(step, []).append(values)
    return t_ticker, t_base, marks


def print_steps(marks):
    """Each start-up step's end and own share, in time and in processor time, and the peak
    memory by its end (medians over the runs)."""
    print("start-up steps, medians over the runs: the end of each from the process start, "
          "its own share of the time and of the processor, the peak memory by its end")
    previous, previous_cpu = 0.0, 0.0
    for step in STEPS:
        if step not in marks:
            continue
        end = statistics.median(t for t, _, _ in marks[step])
        cpu = statistics.median(c for _, c, _ in marks[step])
        peak = statistics.median(k for _, _, k in marks[step])
        label = "process start to main" if step == "main" else step
        print(f"  {label:22s} ends {end * 1000:6.1f} ms  takes {(end - previous) * 1000:5.1f} ms"
              f"  processor {(cpu - previous_cpu) * 1000:5.1f} ms  peak {peak / 1024:5.1f} MiB")
        previous, previous_cpu = end, cpu


def main():
    """Measures as the command line says."""
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("ticker")
    parser.add_argument("baseline")
    parser.add_argument("runs", nargs="?", type=int, default=9)
    parser.add_argument("--cpu-runs", type=int, default=3,
                        help="runs of each processor-share figure (default 3)")
    parser.add_argument("--news-port", type=int, required=True)
    parser.add_argument("--time-port", type=int, required=True)
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("RUNS must be at least 1")
    try:
        measure(args.ticker, args.baseline, args.runs, args.news_port, args.time_port,
                max(1, args.cpu_runs))
    except world.PortTaken as taken:
        sys.exit(f"measure_program: {taken}")


def measure(ticker_exe, baseline_exe, runs, news_port, time_port, cpu_runs):
    """Prints the figures of the ticker `ticker_exe` against the baseline window."""
    with (world.FeedServer(news_port) as feed, world.DaytimeServer(time_port),
          desktop.Desktop(1280, 1024, workarea=(0, 0, 1280, 994)) as d):
        # A desktop session has a session bus; without one, every Qt program forks a
        # helper at start-up looking for it.
        d.start_session_bus()
        feed.serve(stories())
        ticker = d.program_file("vornic-ticker")
        subprocess.run(["cp", ticker_exe, ticker], check=True)
        baseline = d.program_file("baseline_window")
        subprocess.run(["cp", baseline_exe, baseline], check=True)
        watcher = x11.Connection(d.display)  # tells the moment a window is mapped
        watcher.watch_maps()

        t_ticker, t_base, marks = start_up(d, watcher, ticker, baseline, runs)
        m_ticker, m_base = statistics.median(t_ticker), statistics.median(t_base)
        print(f"start-up to mapped window: ticker median {m_ticker * 1000:.1f} ms, baseline "
              f"median {m_base * 1000:.1f} ms, ratio {m_ticker / m_base:.2f} "
              f"{verdict(m_ticker / m_base, TARGETS['start-up'])} ({runs} runs each, taking "
              f"turns)")
        print_steps(marks)

        # The baseline's peak memory, from its own exit.
        peaks = []
        for _ in range(3):
            p = subprocess.Popen([baseline], env=d.env(), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
            _, _, usage = os.wait4(p.pid, 0)
            peaks.append(usage.ru_maxrss)
        base_peak = statistics.median(peaks)

        def settings(top, alt):
            with open(d.program_file("settings.ini"), "w") as f:
                f.write(f"[Settings]\r\nStartup=False\r\nAltHeadlines={alt}\r\n"
                        f"TopStoryHold={top}\r\nMoveable=True\r\nBreakingNewsSFX=True\r\n")

        def idle_run(top, alt, seconds=60):
            """CPU share over `seconds` from 5 s after start, and the peak memory by then."""
            settings(top, alt)
            p = subprocess.Popen([ticker], env=d.env(), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
            d.ticker = p
            d.wait_window(p)
            time.sleep(5)  # past start-up and the first download
            c0, w0 = cpu_seconds(p.pid), time.monotonic()
            time.sleep(seconds)
            c1, w1 = cpu_seconds(p.pid), time.monotonic()
            peak = peak_kib(p.pid)
            d.close_window(d.wait_window(p))
            p.wait(30)
            return (c1 - c0) / (w1 - w0) * 100, peak

        # The figures that vary most with the machine's load are the median of a few runs.
        usual = [idle_run(12, 6) for _ in range(cpu_runs)]
        usual_cpu = statistics.median(c for c, _ in usual)
        usual_peak = statistics.median(k for _, k in usual)
        peak_ratio = usual_peak / base_peak
        print(f"peak memory over the first minute with news rotating (12 s / 6 s): ticker "
              f"{usual_peak / 1024:.1f} MiB, baseline {base_peak / 1024:.1f} MiB, ratio "
              f"{peak_ratio:.2f} {verdict(peak_ratio, TARGETS['memory'])}")
        print(f"CPU over 60 s of rotation with the wipe, hold times 12 s / 6 s (one download "
              f"included): {usual_cpu:.3f} % of one core {verdict(usual_cpu, TARGETS['rotation'])}"
              f" (runs: {', '.join(f'{c:.3f}' for c, _ in usual)})")
        busy_cpu, _ = idle_run(1, 1)
        print(f"CPU over 60 s of rotation with the wipe every second (one download included): "
              f"{busy_cpu:.3f} % of one core")
        quiet = [idle_run(99, 99, 24)[0] for _ in range(cpu_runs)]
        quiet_cpu = statistics.median(quiet)
        print(f"CPU over 24 s between headline steps and downloads: {quiet_cpu:.3f} % of one core "
              f"{verdict(quiet_cpu, TARGETS['quiet'])} (runs: "
              f"{', '.join(f'{c:.3f}' for c in quiet)})")


if __name__ == "__main__":
    main()
