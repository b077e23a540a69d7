"""What every benchmark in bench/ measures with, and how it reports.

A program is timed from exec to its first painted frame, and on to its end, from outside through X events.
The root window reports every new top-level window (CreateNotify, MapNotify). Each new window gets an X
DAMAGE object at once, before it is mapped, so the first damage event after its MapNotify is the first time
the program drew into it. CPU time and peak memory of a program that has ended come from its rusage; the CPU
time of one still running, from the scheduler's counters of its threads.

Each benchmark prints its tables of medians and ratios for people and, given --records FILE, writes the same
figures to FILE as JSON lines, one for each measure of each program in a table, which is what tools/bench
reads. Every script starts its displays and builds the environment of a run through tests/e2e/session.py,
as the tests do.
"""

import argparse
import json
import math
import os
import select
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from session import SessionBus, XServer, run_environment  # noqa: E402,F401  (the scripts take them from here)
from Xlib import X, display  # noqa: E402
from Xlib.ext import damage  # noqa: E402

# How long the watching loop waits for an X event before it looks at the child again.
POLL = 0.0005
# Damage events closer than this belong to one frame of a flood.
SAME_FRAME = 0.002


class FrameTimer:
    def __init__(self, display_name):
        self.x = display.Display(display_name)
        # Windows come and go under us: a damage object for a vanished or input-only window fails harmlessly.
        self.x.set_error_handler(lambda *args: None)
        self.x.damage_query_version()
        self.root = self.x.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.x.sync()
        self.damage_event = self.x.extension_event.DamageNotify

    def _drain(self):
        while self.x.pending_events():
            self.x.next_event()

    def measure(self, argv, env, settle=0.1, limit=30.0, on_frame=None, stdin=subprocess.DEVNULL,
                stop_after=None, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL):
        """Starts argv and watches it until it has ended. Returns a dict: first_frame_ms (None when it drew
        nothing), wall_ms (exec to its end), cpu_ms and maxrss_kb (its rusage), status (its exit code,
        negative for a signal), frames (the damage events on its windows), and in time.monotonic when each
        came (frame_times) and when it ended (ended). `on_frame(timer, child, window)` may drive the child
        after its first frame, and with it the child runs on until it ends by itself; without it the child
        is stopped `settle` seconds after that frame. With stop_after, the child is stopped that many
        seconds after its start instead, drawn or not. A child still there after `limit` seconds is
        killed. Its standard output and error go where `stdout` and `stderr` say (files, not pipes: nothing
        reads them while it runs)."""
        self._drain()
        damages = {}  # held for as long as their windows live
        mapped = set()
        frame_times = []
        start = time.monotonic()
        child = subprocess.Popen(argv, env=env, stdin=stdin, stdout=stdout, stderr=stderr)
        stop_at = None
        while True:
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
            if pid == child.pid:
                end = time.monotonic()
                child.returncode = os.waitstatus_to_exitcode(status)  # reaped here, so that its rusage is ours
                break
            now = time.monotonic()
            if now - start > limit:
                child.kill()
                limit = float("inf")
            if stop_after is not None and now - start >= stop_after:
                child.send_signal(signal.SIGTERM)
                stop_after = None
            if stop_at is not None and now >= stop_at:
                child.send_signal(signal.SIGTERM)
                stop_at = None
            select.select([self.x.fileno()], [], [], POLL)
            # A bounded batch, so that a stream of frames never keeps the child's end from being seen; and
            # asked before each event, as on_frame may have taken the queue.
            for _ in range(256):
                if not self.x.pending_events():
                    break
                event = self.x.next_event()
                if event.type == X.CreateNotify:
                    damages[event.window.id] = event.window.damage_create(damage.DamageReportNonEmpty)
                elif event.type == X.MapNotify:
                    mapped.add(event.window.id)
                elif event.type == self.damage_event:
                    self.x.damage_subtract(event.damage)
                    if event.drawable.id in mapped:
                        frame_times.append(time.monotonic())
                        if len(frame_times) == 1:
                            if on_frame is not None:
                                on_frame(self, child, event.drawable)
                            elif stop_after is None:
                                stop_at = time.monotonic() + settle
        self.x.sync()  # the damage objects died with the child's windows
        return {
            "first_frame_ms": (frame_times[0] - start) * 1000 if frame_times else None,
            "wall_ms": (end - start) * 1000,
            "cpu_ms": (usage.ru_utime + usage.ru_stime) * 1000,
            "maxrss_kb": usage.ru_maxrss,
            "status": child.returncode,
            "frames": len(frame_times),
            "frame_times": frame_times,
            "ended": end,
        }

    def next_paint(self, window, timeout):
        """Waits for the window's next damage and returns when it came; with a timeout of 0 only takes what
        is queued. Damage on other windows is taken off the queue on the way."""
        end = time.monotonic() + timeout
        while True:
            while self.x.pending_events():
                event = self.x.next_event()
                if event.type == self.damage_event:
                    self.x.damage_subtract(event.damage)
                    if window is not None and event.drawable.id == window.id:
                        return time.monotonic()
            if time.monotonic() >= end:
                return None
            time.sleep(0.0002)


def flood(timer, argv, source, env, stop_after=None):
    """argv run to its end with its standard input from source: ("cat", path) piped from cat, ("file", path)
    read straight from the file, or ("command", argv) piped from that command. With stop_after, it gets
    SIGTERM that many seconds after its start. Returns status, wall_ms, cpu_ms, maxrss_mb, first_frame_ms,
    frames (damage events less than 2 ms apart count as one) and max_gap_ms (the longest time without a
    frame, the time from the last frame to the end included)."""
    kind, what = source
    feeder = None
    if kind == "file":
        stdin = open(what, "rb")
    else:
        feeder = subprocess.Popen(["cat", what] if kind == "cat" else what, stdout=subprocess.PIPE)
        stdin = feeder.stdout
    try:
        run = timer.measure(argv, env=env, stdin=stdin, limit=120, stop_after=stop_after,
                            on_frame=lambda *args: None)
    finally:
        stdin.close()
        if feeder is not None:
            feeder.kill()
            feeder.wait()
    frames = []
    for moment in run["frame_times"]:
        if not frames or moment - frames[-1] > SAME_FRAME:
            frames.append(moment)
    gaps = [b - a for a, b in zip(frames, frames[1:] + [run["ended"]])]
    return {
        "status": run["status"],
        "wall_ms": run["wall_ms"],
        "cpu_ms": run["cpu_ms"],
        "maxrss_mb": run["maxrss_kb"] / 1024,
        "first_frame_ms": run["first_frame_ms"],
        "frames": len(frames),
        "max_gap_ms": max(gaps) * 1000 if gaps else None,
    }


def alternate(names, runs, measure, swap=False):
    """measure(name) for each name in turn, `runs` rounds (with swap, every other round in the reverse
    order), so that whatever drifts on the machine meets all alike. Returns {name: [result, ...]}."""
    names = list(names)
    results = {name: [] for name in names}
    for i in range(runs):
        for name in (names if not swap or i % 2 == 0 else names[::-1]):
            results[name].append(measure(name))
    return results


# The CPU time of a running process

def _tasks(pid):
    try:
        return os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return []


def cpu_seconds(pid):
    """CPU time of all threads of the process so far, from the scheduler's nanosecond counters."""
    total = 0
    for task in _tasks(pid):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total / 1e9


def context_switches(pid):
    """Voluntary and involuntary context switches of all threads of the process so far."""
    total = 0
    for task in _tasks(pid):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as status:
                for line in status:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def wait_idle(pid, quiet=0.5, busy_share=0.02, step=0.025, timeout=60.0):
    """Waits until the process has used less than `busy_share` of a core for `quiet` seconds; returns the
    time it was last busy."""
    last = cpu_seconds(pid)
    last_busy = previous = time.monotonic()
    end = last_busy + timeout
    while time.monotonic() < end:
        time.sleep(step)
        now = time.monotonic()
        cpu = cpu_seconds(pid)
        if cpu - last > busy_share * (now - previous):
            last_busy = now
        last, previous = cpu, now
        if now - last_busy >= quiet:
            break
    return last_busy


# Medians, tables and records

def median(values):
    """The median of the values that are figures; None where there are none."""
    values = [v for v in values if v is not None and not (isinstance(v, float) and math.isnan(v))]
    return statistics.median(values) if values else None


def ratio(value, base):
    return value / base if value is not None and base else None


def number(value):
    if value is None:
        return "-"
    return f"{value:.2f}" if abs(value) < 10 and value != int(value) else f"{value:.1f}"


def arguments(doc):
    """The command line every benchmark takes: the build tree, --records and what the script adds."""
    parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", nargs="?", default=os.path.join(HERE, "..", "build"), help="the build tree")
    parser.add_argument("--records", metavar="FILE", help="also write every figure to FILE, as JSON lines")
    return parser


def build_tree(build):
    """The build tree, made absolute; a tree without the plain programs ends the run with one line."""
    build = os.path.abspath(build)
    if not os.path.exists(os.path.join(build, "bench", "plain-message")):
        sys.exit(f"{build} has no plain programs to compare with: set it up with -Dbenchmarks=true "
                 f"(as tools/bench does)")
    return build


class Report:
    """The tables of one benchmark run: printed, and written as records where --records asked for them."""

    def __init__(self, records=None):
        self.script = os.path.basename(sys.argv[0])
        self.out = open(records, "a") if records else None

    def table(self, case, results, keys, against=None, yardsticks=(), note=None, exits=False):
        """One table: for each program of results ({name: [run, ...]}, in their order) the median of each
        of the keys over its runs, and its ratio against the program named `against`. Yardsticks are the
        programs that are not QOR-dialogs (the `against` one too where it is a plain program). Written as
        records first, and printed from them; with exits, the exit statuses seen are printed too. Returns
        the medians, {name: {key: median}}."""
        medians = {name: {key: median(run[key] for run in runs) for key in keys} for name, runs in results.items()}
        base = medians.get(against, {})
        records = {(name, key): {
            "script": self.script, "case": case, "program": name, "yardstick": name in yardsticks, "measure": key,
            "median": medians[name][key], "values": [_figure(run[key]) for run in runs], "against": against,
            "against_median": base.get(key), "ratio": ratio(medians[name][key], base.get(key)),
        } for name, runs in results.items() for key in keys}
        if self.out:
            self.out.writelines(json.dumps(record, allow_nan=False) + "\n" for record in records.values())
            self.out.flush()

        print(f"\n{case}" + (f" ({note})" if note else ""))
        # A column of figures that nothing is compared with has no room for ratios.
        compared = {key: any(records[name, key]["ratio"] is not None for name in results) for key in keys}
        width = max(len(name) for name in results) + 2
        widths = {key: max(len(key) - (7 if compared[key] else 0), 10) + 2 for key in keys}
        print(f"{'program':<{width}}" + "".join(f"{key:>{widths[key] + (7 if compared[key] else 0)}}" for key in keys)
              + ("   exit" if exits else ""))
        for name, runs in results.items():
            cells = ""
            for key in keys:
                record = records[name, key]
                cells += f"{number(record['median']):>{widths[key]}}"
                if compared[key]:
                    cells += f" ({record['ratio']:4.2f})" if record["ratio"] is not None else " " * 7
            print(f"{name:<{width}}{cells}" + (f"   {sorted({run['status'] for run in runs})}" if exits else ""))
        counts = {len(runs) for runs in results.values()}
        told = ("one run each" if counts == {1} else f"medians of {counts.pop()} runs each" if len(counts) == 1
                else "medians")
        print(f"({told}" + (f"; ratios against {against})" if against else ")"))
        return medians


def _figure(value):
    return None if value is None or (isinstance(value, float) and math.isnan(value)) else value


def read_records(path):
    """The records a benchmark wrote, in their order."""
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]
