#!/usr/bin/python3
"""Floods of progress lines piped into the progress dialog, against plain GTK 3 programs, and the memory that
producers without end cost it.

    bench/progress_flood.py [BUILD_DIR] [--runs N] [--lines N] [--endless SECONDS]

Floods of --lines lines each, run under --auto-close and never reaching 100:
  - percentages with a "#" label line every 100 lines, piped from `cat` and read straight from a file, against
    plain-progress (bench/plain_progress.c), a plain GTK 3 C program that applies every line;
  - label lines only, and lines that all say 50, against plain-read-progress (bench/plain_read_progress.c),
    which only reads the lines and shows the last ones once: the floor of starting and reading.
Each run is taken from outside: wall time until the program has exited, its CPU time and peak memory (its
rusage), its first frame, the frames it painted (X DAMAGE events on its window; events less than 2 ms apart
count as one) and the longest gap between two. `wc -l` on the same pipe is the floor of reading alone. The
programs take turns, several rounds; each table shows medians and ratios against its yardstick.
Then producers that never end feed the dialog for a few seconds each: `yes 50`, /dev/zero (one line that
never ends) and the first flood over and over; its peak memory, and for the last the frames it painted.
Not a test: it prints figures and never fails on them.
"""

import argparse
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, display
from Xlib.ext import damage

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from session import XServer as PrivateX  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
KEYS = ["wall_ms", "cpu_ms", "maxrss_mb", "first_frame_ms", "frames", "max_gap_ms"]
NAN = float("nan")


class FloodWatcher:
    def __init__(self, display_name):
        self.x = display.Display(display_name)
        self.x.set_error_handler(lambda *args: None)  # windows vanish under us; input-only ones take no damage
        self.x.damage_query_version()
        self.root = self.x.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.x.sync()
        self.damage_event = self.x.extension_event.DamageNotify

    def measure(self, argv, source, env, stop_after=None):
        """Runs argv with standard input from source: ("cat", path), ("file", path) or ("command", argv).
        With stop_after, the program gets SIGTERM that many seconds after it started."""
        while self.x.pending_events():
            self.x.next_event()
        mapped = set()
        damages = []
        frames = []
        kind, what = source
        start = time.monotonic()
        feeder = None
        if kind == "file":
            with open(what, "rb") as stdin:
                child = subprocess.Popen(argv, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         env=env)
        else:
            feeder = subprocess.Popen(["cat", what] if kind == "cat" else what, stdout=subprocess.PIPE)
            child = subprocess.Popen(argv, stdin=feeder.stdout, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, env=env)
            feeder.stdout.close()
        usage = None
        limit = 120
        while True:
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
            if pid == child.pid:
                end = time.monotonic()
                child.returncode = os.waitstatus_to_exitcode(status)
                break
            if stop_after is not None and time.monotonic() - start > stop_after:
                child.terminate()
                stop_after = None
            if time.monotonic() - start > limit:
                child.kill()
            select.select([self.x.fileno()], [], [], 0.002)
            while self.x.pending_events():
                event = self.x.next_event()
                now = time.monotonic()
                if event.type == X.CreateNotify:
                    damages.append(event.window.damage_create(damage.DamageReportNonEmpty))
                elif event.type == X.MapNotify:
                    mapped.add(event.window.id)
                elif event.type == self.damage_event:
                    self.x.damage_subtract(event.damage)
                    if event.drawable.id in mapped and (not frames or now - frames[-1] > 0.002):
                        frames.append(now)
        if feeder is not None:
            feeder.kill()
            feeder.wait()
        self.x.sync()
        gaps = [b - a for a, b in zip(frames, frames[1:])] + ([end - frames[-1]] if frames else [])
        return {
            "status": child.returncode,
            "wall_ms": (end - start) * 1000,
            "cpu_ms": (usage.ru_utime + usage.ru_stime) * 1000,
            "maxrss_mb": usage.ru_maxrss / 1024,
            "first_frame_ms": (frames[0] - start) * 1000 if frames else NAN,
            "frames": len(frames),
            "max_gap_ms": max(gaps) * 1000 if gaps else NAN,
        }


def floor_of_reading(input_path):
    start = time.monotonic()
    feeder = subprocess.Popen(["cat", input_path], stdout=subprocess.PIPE)
    child = subprocess.Popen(["wc", "-l"], stdin=feeder.stdout, stdout=subprocess.DEVNULL)
    feeder.stdout.close()
    _, _, usage = os.wait4(child.pid, 0)
    end = time.monotonic()
    feeder.wait()
    return {"status": 0, "wall_ms": (end - start) * 1000, "cpu_ms": (usage.ru_utime + usage.ru_stime) * 1000,
            "maxrss_mb": usage.ru_maxrss / 1024, "first_frame_ms": NAN, "frames": NAN, "max_gap_ms": NAN}


def median(values):
    values = [v for v in values if v == v]
    return statistics.median(values) if values else NAN


def print_block(title, results, baseline):
    """One table in the shape of frame_timer.print_table: medians, and ratios against the baseline."""
    print(f"\n{title}")
    width = max(len(name) for name in results) + 2
    print(f"{'program':<{width}}" + "".join(f"{key:>20}" for key in KEYS) + "   exit")
    base = {key: median([r[key] for r in results[baseline]]) for key in KEYS}
    for name, rows in results.items():
        cells = ""
        for key in KEYS:
            value = median([r[key] for r in rows])
            ratio = value / base[key] if base[key] else NAN
            cells += f"{value:>12.1f} ({ratio:4.2f})" if value == value else f"{'-':>20}"
        print(f"{name:<{width}}{cells}   {sorted({r['status'] for r in rows})}")
    print(f"(medians; ratios against {baseline})")


def write_input(path, lines, line):
    with open(path, "w") as out:
        out.writelines(line(i) for i in range(lines))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--lines", type=int, default=1000000)
    parser.add_argument("--endless", type=float, default=3.0, help="seconds of each endless producer")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    ours = [os.path.join(build, "src", "QOR-dialogs"), "--progress", "--text", "Copying", "--auto-close"]
    plain = [os.path.join(build, "bench", "plain-progress")]
    reading = [os.path.join(build, "bench", "plain-read-progress")]

    work = tempfile.mkdtemp(prefix="qor-bench-")
    server = PrivateX()
    try:
        inputs = {
            "every 100": lambda i: f"# file {i}\n" if i % 100 == 99 else f"{i % 100}\n",
            "labels": lambda i: f"# file number {i} of many\n",
            "fifty": lambda i: "50\n",
        }
        for name, line in inputs.items():
            write_input(os.path.join(work, name), args.lines, line)
        env = dict(os.environ, DISPLAY=server.name, NO_AT_BRIDGE="1", GDK_BACKEND="x11")
        env.pop("WAYLAND_DISPLAY", None)
        watcher = FloodWatcher(server.name)
        blocks = [
            ("percentages, a label every 100 lines, from cat", "every 100", "cat", "plain-progress", plain),
            ("percentages, a label every 100 lines, from a file", "every 100", "file", "plain-progress", plain),
            ("label lines only, from cat", "labels", "cat", "plain-read-progress", reading),
            ("lines that all say 50, from cat", "fifty", "cat", "plain-read-progress", reading),
        ]
        watcher.measure(ours, ("cat", os.path.join(work, "every 100")), env)  # warm the caches alike
        watcher.measure(plain, ("cat", os.path.join(work, "every 100")), env)
        print(f"{args.lines} lines per flood, {args.runs} alternating rounds")
        for title, input_name, kind, yardstick, yardstick_argv in blocks:
            path = os.path.join(work, input_name)
            programs = {"QOR-dialogs": ours, yardstick: yardstick_argv}
            results = {name: [] for name in programs}
            if kind == "cat" and input_name == "every 100":
                results["wc -l"] = []
            for _ in range(args.runs):
                for name, argv in programs.items():
                    results[name].append(watcher.measure(argv, (kind, path), env))
                if "wc -l" in results:
                    results["wc -l"].append(floor_of_reading(path))
            print_block(title, results, yardstick)

        print(f"\nproducers without end, {args.endless:g} s each: peak memory of QOR-dialogs (frames only where the"
              f" lines change what is shown)")
        print(f"{'producer':<28}{'maxrss_mb':>12}{'cpu_ms':>12}{'frames':>8}{'max_gap_ms':>12}")
        no_auto_close = ours[:-1]
        looped = ["/bin/sh", "-c", 'while cat "$0"; do :; done', os.path.join(work, "every 100")]
        for name, source, changing in [("yes 50", ("command", ["yes", "50"]), False),
                                       ("/dev/zero", ("file", "/dev/zero"), False),
                                       ("the first flood, looped", ("command", looped), True)]:
            row = watcher.measure(no_auto_close, source, env, stop_after=args.endless)
            frames = f"{row['frames']:>8}{row['max_gap_ms']:>12.1f}" if changing else f"{'-':>8}{'-':>12}"
            print(f"{name:<28}{row['maxrss_mb']:>12.1f}{row['cpu_ms']:>12.1f}{frames}")
    finally:
        server.stop()
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
