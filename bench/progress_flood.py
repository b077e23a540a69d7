#!/usr/bin/python3
"""A million progress lines piped into the progress dialog, against a plain GTK 3 program doing the same.

    bench/progress_flood.py [BUILD_DIR] [--runs N] [--lines N]

Each run pipes the same input (percentages, with a "#" label line every 100 lines, never reaching 100) from
`cat` into the program under --auto-close, on a private Xvfb, and takes from outside: wall time until the
program has exited, its CPU time and peak memory (its rusage), and the frames it painted while the flood
was being applied, seen as X DAMAGE events on its window (events less than 2 ms apart count as one frame),
with the longest gap between two frames. `wc -l` on the same pipe is the floor of reading alone. The
programs take turns, several rounds; the table shows medians and ratios against the plain program.
Not a test: it prints figures and never fails on them.
"""

import os
import select
import shutil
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


class FloodWatcher:
    def __init__(self, display_name):
        self.x = display.Display(display_name)
        self.x.set_error_handler(lambda *args: None)  # windows vanish under us; input-only ones take no damage
        self.x.damage_query_version()
        self.root = self.x.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.x.sync()
        self.damage_event = self.x.extension_event.DamageNotify

    def measure(self, argv, input_path, env):
        while self.x.pending_events():
            self.x.next_event()
        mapped = set()
        damages = []
        frames = []
        start = time.monotonic()
        feeder = subprocess.Popen(["cat", input_path], stdout=subprocess.PIPE)
        child = subprocess.Popen(argv, stdin=feeder.stdout, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, env=env)
        feeder.stdout.close()
        usage = None
        while True:
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
            if pid == child.pid:
                end = time.monotonic()
                child.returncode = os.waitstatus_to_exitcode(status)
                break
            if time.monotonic() - start > 120:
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
        feeder.wait()
        self.x.sync()
        gaps = [b - a for a, b in zip(frames, frames[1:])] + ([end - frames[-1]] if frames else [])
        flood = end - frames[0] if frames else float("nan")
        return {
            "status": child.returncode,
            "wall_ms": (end - start) * 1000,
            "cpu_ms": (usage.ru_utime + usage.ru_stime) * 1000,
            "maxrss_mb": usage.ru_maxrss / 1024,
            "first_frame_ms": (frames[0] - start) * 1000 if frames else float("nan"),
            "frames": len(frames),
            "fps": len(frames) / flood if frames and flood > 0 else float("nan"),
            "max_gap_ms": max(gaps) * 1000 if gaps else float("nan"),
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
            "maxrss_mb": usage.ru_maxrss / 1024, "first_frame_ms": float("nan"), "frames": float("nan"),
            "fps": float("nan"), "max_gap_ms": float("nan")}


def main():
    args = sys.argv[1:]
    runs, lines = 7, 1000000
    if "--runs" in args:
        i = args.index("--runs")
        runs = int(args[i + 1])
        del args[i:i + 2]
    if "--lines" in args:
        i = args.index("--lines")
        lines = int(args[i + 1])
        del args[i:i + 2]
    build = os.path.abspath(args[0] if args else os.path.join(HERE, "..", "build"))
    ours = os.path.join(build, "src", "QOR-dialogs")
    plain = os.path.join(build, "bench", "plain-progress")

    work = tempfile.mkdtemp(prefix="qor-bench-")
    try:
        input_path = os.path.join(work, "input")
        with open(input_path, "w") as out:
            out.writelines(f"# file {i}\n" if i % 100 == 99 else f"{i % 100}\n" for i in range(lines))

        server = PrivateX()
        try:
            env = dict(os.environ, DISPLAY=server.name, NO_AT_BRIDGE="1", GDK_BACKEND="x11")
            env.pop("WAYLAND_DISPLAY", None)
            watcher = FloodWatcher(server.name)
            programs = {
                "QOR-dialogs": [ours, "--progress", "--text", "Copying", "--auto-close"],
                "plain GTK 3 C": [plain],
            }
            results = {name: [] for name in list(programs) + ["wc -l"]}
            for _ in range(runs):
                for name, argv in programs.items():
                    results[name].append(watcher.measure(argv, input_path, env))
                results["wc -l"].append(floor_of_reading(input_path))
        finally:
            server.stop()
    finally:
        shutil.rmtree(work)

    keys = ["wall_ms", "cpu_ms", "maxrss_mb", "first_frame_ms", "frames", "fps", "max_gap_ms"]
    print(f"{lines} lines, {runs} alternating rounds; medians (ratio against the plain GTK 3 C program)")
    print(f"{'program':<15}" + "".join(f"{key:>20}" for key in keys))
    base = {key: statistics.median(r[key] for r in results["plain GTK 3 C"]) for key in keys}
    for name, rows in results.items():
        cells = ""
        for key in keys:
            value = statistics.median(r[key] for r in rows)
            ratio = value / base[key] if base[key] else float("nan")
            cells += f"{value:>12.1f} ({ratio:4.2f})" if value == value else f"{'-':>20}"
        statuses = sorted({r["status"] for r in rows})
        print(f"{name:<15}{cells}   exit {statuses}")


if __name__ == "__main__":
    main()
