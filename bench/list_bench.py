#!/usr/bin/python3
"""The list dialog against plain-list, a plain GTK 3 C program doing the same work, on one private X server.

    bench/list_bench.py [BUILD_DIR] [--runs N] [--sizes 1000,60000,150000] [--records FILE]

For each size, a plain list (two text columns) and a check list (the toggle and one text column), the two
programs run in turn, several times, and the medians and ratios of these are printed: the time from exec to
the first painted frame, the CPU time until the process is idle again, how long after the first frame that
was, and the peak resident memory (also above the same program showing one row, which is what the rows
cost). Then, at the largest size: one radio toggle (key press to repaint, and the CPU it took) and a click on
OK in a check list with every row ticked, to the exit of the process, which is what a script waiting on the
answer waits for. A benchmark, not a test: it never fails on a figure.
"""

import os
import resource
import signal
import time

from kit import (FrameTimer, Report, SessionBus, XServer, alternate, arguments, build_tree, cpu_seconds,
                 run_environment, wait_idle)
from Xlib import XK, X
from Xlib.ext import xtest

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


def stack_limit(rows):
    """Children inherit the limit, and the kernel sizes their room for arguments from it."""
    size = LARGE_STACK if rows > DEFAULT_STACK_ROWS else 8 * 1024 * 1024
    _, hard = resource.getrlimit(resource.RLIMIT_STACK)
    resource.setrlimit(resource.RLIMIT_STACK, (size if hard == resource.RLIM_INFINITY else min(size, hard), hard))


class ListBench:
    def __init__(self, build):
        self.programs = {"QOR-dialogs": os.path.join(build, "src", "QOR-dialogs"),
                         "plain-list": os.path.join(build, "bench", "plain-list")}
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
        self.timer.next_paint(None, 0)

    def key(self, name):
        code = self.x.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(self.x, X.KeyPress, code)
        xtest.fake_input(self.x, X.KeyRelease, code)
        self.x.sync()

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
            painted = self.timer.next_paint(window, 10)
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


def alternating(runs, measure):
    return alternate(("QOR-dialogs", "plain-list"), runs, measure, swap=True)


def main():
    parser = arguments(__doc__)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sizes", default="1000,60000,150000")
    options = parser.parse_args()
    sizes = [int(size) for size in options.sizes.split(",")]
    report = Report(options.records)
    bench = ListBench(build_tree(options.build))

    def table(case, results, keys, note=None):
        return report.table(case, results, keys, against="plain-list", yardsticks={"plain-list"}, note=note)

    try:
        alternating(2, lambda name: bench.first_frame(name, list_arguments("plain", 10), 10))  # warm caches alike
        print(f"Medians of {options.runs} alternating runs; times in ms, memory in MiB. rows_mib: peak memory above "
              f"the same program showing one row.")
        keys = ["frame_ms", "cpu_ms", "tail_ms", "peak_mib"]
        one_row = {}
        for kind in ("plain", "checklist"):
            args = list_arguments(kind, 1)
            one_row[kind] = table(f"1 row, {kind} list", alternating(options.runs, lambda name: bench.first_frame(
                name, args, 1)), keys)
        for rows in sizes:
            for kind in ("plain", "checklist"):
                args = list_arguments(kind, rows)
                results = alternating(options.runs, lambda name: bench.first_frame(name, args, rows))
                for name, runs in results.items():
                    for run in runs:
                        run["rows_mib"] = run["peak_mib"] - one_row[kind][name]["peak_mib"]
                table(f"{rows} rows, {kind} list", results, keys + ["rows_mib"],
                      note="first frame, CPU until idle, idle after the first frame, peak memory")
        largest = max(sizes)
        table(f"{largest} rows, radio list", alternating(options.runs, lambda name: bench.radio_toggle(name, largest)),
              ["repaint_ms", "cpu_ms"], note="one toggle, key press to repaint, and its CPU")
        table(f"{largest} rows, check list with every row ticked",
              alternating(options.runs, lambda name: bench.accept_all(name, largest)), ["exit_ms"],
              note="a click on OK, to the exit")
    finally:
        bench.stop()


if __name__ == "__main__":
    main()
