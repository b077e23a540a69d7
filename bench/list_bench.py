#!/usr/bin/python3
"""The list dialog against plain-list, a plain GTK 3 C program doing the same work, on one private X server.

    bench/list_bench.py [BUILD_DIR] [--runs N] [--sizes 1000,60000,150000]

For each size, a plain list (two text columns) and a check list (the toggle and one text column), the two
programs run in turn, several times, and the medians and ratios of these are printed: the time from exec to
the first painted frame, the CPU time until the process is idle again, how long after the first frame that
was, and the peak resident memory (also above the same program showing one row, which is what the rows
cost). Then, at the largest size: one radio toggle (key press to repaint, and the CPU it took) and a click on
OK in a check list with every row ticked, to the exit of the process, which is what a script waiting on the
answer waits for. A benchmark, not a test: it never fails on a figure.
"""

import argparse
import glob
import os
import resource
import signal
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "tests", "e2e")]
from frame_timer import FrameTimer  # noqa: E402
from session import SessionBus, XServer, run_environment  # noqa: E402
from Xlib import XK, X  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

# The kernel gives the arguments a quarter of the stack limit, and never more than 6 MiB.
DEFAULT_STACK_ROWS = 64000
LARGE_STACK = 64 * 1024 * 1024


def list_arguments(kind, rows, ticked=False):
    if kind == "plain":
        head = ["--list", "--column", "Name", "--column", "Value"]
        values = [v for i in range(rows) for v in (f"a{i}", f"b{i}")]
    else:
        head = ["--list", "--" + kind, "--column", "Pick", "--column", "Item"]
        values = [v for i in range(rows) for v in ("TRUE" if ticked or i == 0 else "FALSE", f"i{i}")]
    return head + values


def cpu_seconds(pid):
    """CPU time of all threads of the process so far, from the scheduler's nanosecond counters."""
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(path) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total / 1e9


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


def stack_limit(rows):
    """Children inherit the limit, and the kernel sizes their room for arguments from it."""
    size = LARGE_STACK if rows > DEFAULT_STACK_ROWS else 8 * 1024 * 1024
    _, hard = resource.getrlimit(resource.RLIMIT_STACK)
    resource.setrlimit(resource.RLIMIT_STACK, (size if hard == resource.RLIM_INFINITY else min(size, hard), hard))


class ListBench:
    def __init__(self, build):
        self.programs = {"ours": os.path.join(build, "src", "QOR-dialogs"),
                         "C": os.path.join(build, "bench", "plain-list")}
        self.server = XServer()
        self.bus = SessionBus()
        self.env = run_environment(self.server.name, self.bus)
        self.timer = FrameTimer(self.server.name)
        self.x = self.timer.x

    def stop(self):
        self.server.stop()
        self.bus.stop()

    def measure(self, name, args, rows, on_frame):
        stack_limit(rows)
        return self.timer.measure([self.programs[name]] + args, env=self.env, on_frame=on_frame, limit=120)

    # Input, as a person gives it

    def focus(self, child, window):
        self.x.create_resource_object("window", window.id).set_input_focus(X.RevertToParent, X.CurrentTime)
        self.x.sync()
        self.settle(child)

    def settle(self, child):
        """Until the child is idle, with the repaints it made meanwhile taken off the event queue."""
        wait_idle(child.pid, quiet=0.3)
        self.next_paint(None, 0)

    def key(self, name):
        code = self.x.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(self.x, X.KeyPress, code)
        xtest.fake_input(self.x, X.KeyRelease, code)
        self.x.sync()

    def next_paint(self, window, timeout):
        """Waits for the window's next damage; with a timeout of 0 only takes what is queued."""
        end = time.monotonic() + timeout
        while True:
            while self.x.pending_events():
                event = self.x.next_event()
                if event.type == self.timer.damage_event:
                    self.x.damage_subtract(event.damage)
                    if window is not None and event.drawable.id == window.id:
                        return time.monotonic()
            if time.monotonic() >= end:
                return None
            time.sleep(0.0002)

    # The measurements

    def first_frame(self, name, args, rows):
        seen = {}

        def until_idle(timer, child, window):
            frame = time.monotonic()
            seen["tail_ms"] = (max(frame, wait_idle(child.pid)) - frame) * 1000
            child.send_signal(signal.SIGTERM)

        result = self.measure(name, args, rows, until_idle)
        return {"frame_ms": result["first_frame_ms"], "cpu_ms": result["cpu_ms"], "tail_ms": seen["tail_ms"],
                "peak_mib": result["maxrss_kb"] / 1024}

    def radio_toggle(self, name, rows):
        """Down to the second row, then Space: the radio moves from the first row to the second."""
        seen = {}

        def toggle(timer, child, window):
            self.focus(child, window)
            self.key("Down")
            self.settle(child)
            cpu = cpu_seconds(child.pid)
            pressed = time.monotonic()
            self.key("space")
            painted = self.next_paint(window, 10)
            seen["repaint_ms"] = ((painted or float("nan")) - pressed) * 1000
            wait_idle(child.pid, quiet=0.3)
            seen["cpu_ms"] = (cpu_seconds(child.pid) - cpu) * 1000
            child.send_signal(signal.SIGTERM)

        self.measure(name, list_arguments("radiolist", rows), rows, toggle)
        return seen

    def accept_all(self, name, rows):
        """A click on OK, which both programs place in the dialog's bottom right corner. (A key would add the
        quarter of a second for which GTK shows a button pressed when a key activates it.)"""
        seen = {}

        def accept(timer, child, window):
            self.focus(child, window)
            target = self.x.create_resource_object("window", window.id)
            geometry = target.get_geometry()
            origin = target.translate_coords(self.x.screen().root, 0, 0)
            xtest.fake_input(self.x, X.MotionNotify, x=geometry.width - 55 - origin.x,
                             y=geometry.height - 30 - origin.y)
            self.x.sync()
            self.settle(child)
            pressed = time.monotonic()
            xtest.fake_input(self.x, X.ButtonPress, 1)
            xtest.fake_input(self.x, X.ButtonRelease, 1)
            self.x.sync()
            os.waitid(os.P_PID, child.pid, os.WEXITED | os.WNOWAIT)  # the timer reaps it
            seen["exit_ms"] = (time.monotonic() - pressed) * 1000

        self.measure(name, list_arguments("checklist", rows, ticked=True), rows, accept)
        return seen


def alternate(runs, measure):
    results = {"ours": [], "C": []}
    for i in range(runs):
        for name in (("ours", "C") if i % 2 == 0 else ("C", "ours")):
            results[name].append(measure(name))
    return results


def table(title, results, keys):
    print(f"\n{title}")
    print(f"  {'':14}" + "".join(f"{key:>12}" for key in keys))
    medians = {name: {key: statistics.median(r[key] for r in runs) for key in keys} for name, runs in results.items()}
    for name in ("ours", "C"):
        print(f"  {name:14}" + "".join(f"{medians[name][key]:12.1f}" for key in keys))
    print(f"  {'ours / C':14}" + "".join(
        f"{medians['ours'][key] / medians['C'][key]:12.2f}" if medians["C"][key] else f"{'-':>12}" for key in keys))
    return medians


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sizes", default="1000,60000,150000")
    options = parser.parse_args()
    sizes = [int(size) for size in options.sizes.split(",")]
    bench = ListBench(os.path.abspath(options.build))
    try:
        alternate(2, lambda name: bench.first_frame(name, list_arguments("plain", 10), 10))  # warm caches alike
        print(f"Medians of {options.runs} alternating runs; times in ms, memory in MiB. rows_mib: peak memory above "
              f"the same program showing one row.")
        keys = ["frame_ms", "cpu_ms", "tail_ms", "peak_mib"]
        one_row = {}
        for kind in ("plain", "checklist"):
            args = list_arguments(kind, 1)
            one_row[kind] = table(f"1 row, {kind} list", alternate(options.runs, lambda name: bench.first_frame(
                name, args, 1)), keys)
        for rows in sizes:
            for kind in ("plain", "checklist"):
                args = list_arguments(kind, rows)
                results = alternate(options.runs, lambda name: bench.first_frame(name, args, rows))
                for name, runs in results.items():
                    for run in runs:
                        run["rows_mib"] = run["peak_mib"] - one_row[kind][name]["peak_mib"]
                table(f"{rows} rows, {kind} list: first frame, CPU until idle, idle after the first frame, peak memory",
                      results, keys + ["rows_mib"])
        largest = max(sizes)
        table(f"{largest} rows, radio list: one toggle, key press to repaint, and its CPU",
              alternate(options.runs, lambda name: bench.radio_toggle(name, largest)), ["repaint_ms", "cpu_ms"])
        table(f"{largest} rows, check list with every row ticked: a click on OK, to the exit",
              alternate(options.runs, lambda name: bench.accept_all(name, largest)), ["exit_ms"])
    finally:
        bench.stop()


if __name__ == "__main__":
    main()
