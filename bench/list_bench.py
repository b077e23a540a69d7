#!/usr/bin/python3
"""The list dialog against a plain GTK 3 C program doing the same work, side by side on one private X server.

For each list size and kind it alternates the two programs several times and prints medians and ratios of:
the time from exec to the first painted frame, the CPU time until the process is idle, how long after the
first frame it became idle, and the peak resident memory. Then, at the largest size, the time of one radio
toggle (key press to repaint, and the CPU it took) and of OK on a check list with every row ticked (click
to the whole answer line, and to the exit). A benchmark, not a test: it never fails on a figure.

    /usr/bin/python3 bench/list_bench.py [--program build/src/QOR-dialogs] [--runs 5] [--sizes 1000,60000,150000]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from xsession import XServer  # noqa: E402
from Xlib import XK, X  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

from first_frame import FrameWatcher, cpu_seconds, peak_memory_kib, wait_idle  # noqa: E402

# The kernel takes a quarter of the stack limit for the arguments, at most 6 MiB.
DEFAULT_STACK_ROWS = 64000
LARGE_STACK = 64 * 1024 * 1024


def build_plain_program(directory):
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "gtk+-3.0"], check=True,
                           capture_output=True, text=True).stdout.split()
    target = os.path.join(directory, "plain_list")
    subprocess.run(["cc", "-O2", "-g", "-o", target, os.path.join(HERE, "plain_list.c")] + flags, check=True)
    return target


def list_arguments(kind, rows, ticked=False):
    if kind == "plain":
        head = ["--list", "--column", "Name", "--column", "Value"]
        values = [v for i in range(rows) for v in (f"a{i}", f"b{i}")]
    else:
        head = ["--list", "--" + kind, "--column", "Pick", "--column", "Item"]
        values = [v for i in range(rows) for v in ("TRUE" if ticked or i == 0 else "FALSE", f"i{i}")]
    return head + values


def start_session_bus():
    """A private session bus, as a desktop has one; without it the first GTK program on a display would
    start one of its own, and pay for it."""
    out = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                         check=True, capture_output=True, text=True).stdout.split()
    return out[0], int(out[1])


class Bench:
    def __init__(self, ours, plain):
        self.bus_address, self.bus_pid = start_session_bus()
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        self.server = XServer()
        self.watcher = FrameWatcher(self.server.name)
        self.programs = {"ours": ours, "C": plain}
        # One unmeasured run of each, so that neither pays for first-use costs of the display and the caches.
        for name in self.programs:
            self.first_frame(name, list_arguments("plain", 10), 10)

    def stop(self):
        self.watcher.close()
        self.server.stop()
        os.kill(self.bus_pid, 15)

    def stack_for(self, rows):
        return LARGE_STACK if rows > DEFAULT_STACK_ROWS else None

    def start_run(self, name, args, rows, stdout=subprocess.DEVNULL):
        process, started, _, frame = self.watcher.launch([self.programs[name]] + args, stdout=stdout,
                                                         stack_limit=self.stack_for(rows))
        return process, started, frame

    def end(self, process):
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()

    def first_frame(self, name, args, rows):
        process, started, frame = self.start_run(name, args, rows)
        idle_at, cpu = wait_idle(process.pid)
        memory = peak_memory_kib(process.pid)
        self.end(process)
        return {"frame_ms": (frame - started) * 1000, "cpu_ms": cpu * 1000,
                "tail_ms": max(0.0, idle_at - frame) * 1000, "peak_mib": memory / 1024}

    def focus(self, pid):
        """Gives the window the keyboard, as a click or a window manager would, and waits for the repaint."""
        window = self.watcher.mapped
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.watcher.x.sync()
        self.watcher.drain()
        wait_idle(pid, quiet=0.3)

    def key(self, *names):
        x = self.watcher.x
        codes = [x.keysym_to_keycode(XK.string_to_keysym(n)) for n in names]
        for code in codes:
            xtest.fake_input(x, X.KeyPress, code)
        for code in reversed(codes):
            xtest.fake_input(x, X.KeyRelease, code)
        x.sync()

    def click_ok(self):
        """A click on OK, whose place both programs share: the dialog's bottom right corner. A key would not
        do: GTK holds a button down for a quarter of a second when a key activates it."""
        x = self.watcher.x
        window = self.watcher.mapped
        geometry = window.get_geometry()
        origin = window.translate_coords(x.screen().root, 0, 0)
        xtest.fake_input(x, X.MotionNotify, x=-origin.x + geometry.width - 55, y=-origin.y + geometry.height - 30)
        x.sync()
        time.sleep(0.1)
        pressed = time.monotonic()
        xtest.fake_input(x, X.ButtonPress, 1)
        xtest.fake_input(x, X.ButtonRelease, 1)
        x.sync()
        return pressed

    def radio_toggle(self, name, rows):
        """Moves the cursor to row 2 and presses Space there: the radio moves from row 1 to row 2."""
        process, _, _ = self.start_run(name, list_arguments("radiolist", rows), rows)
        wait_idle(process.pid)
        self.focus(process.pid)
        self.key("Down")
        self.watcher.drain()
        wait_idle(process.pid, quiet=0.3)
        cpu_before = cpu_seconds(process.pid)
        pressed = time.monotonic()
        self.key("space")
        painted = self.watcher.next_paint()
        _, cpu_after = wait_idle(process.pid, quiet=0.3)
        self.end(process)
        return {"repaint_ms": ((painted or pressed) - pressed) * 1000, "cpu_ms": (cpu_after - cpu_before) * 1000}

    def accept_all(self, name, rows):
        """OK on a check list with every row ticked; the time until the whole answer has been read."""
        process, _, _ = self.start_run(name, list_arguments("checklist", rows, ticked=True), rows,
                                       stdout=subprocess.PIPE)
        wait_idle(process.pid)
        self.focus(process.pid)
        pressed = self.click_ok()
        line = process.stdout.readline()
        answered = time.monotonic()
        process.wait(timeout=30)
        ended = time.monotonic()
        process.stdout.close()
        if line.count(b"|") != rows - 1:
            raise RuntimeError(f"{name}: unexpected answer of {len(line)} bytes")
        return {"answer_ms": (answered - pressed) * 1000, "exit_ms": (ended - pressed) * 1000}


def median_table(title, results, keys):
    print(f"\n{title}")
    print(f"  {'':22}" + "".join(f"{k:>12}" for k in keys))
    medians = {}
    for name in ("ours", "C"):
        medians[name] = {k: statistics.median(r[k] for r in results[name]) for k in keys}
        print(f"  {name + ' (median)':22}" + "".join(f"{medians[name][k]:12.1f}" for k in keys))
    ratios = "".join(f"{medians['ours'][k] / medians['C'][k]:12.2f}" if medians['C'][k] > 0 else f"{'-':>12}"
                     for k in keys)
    print(f"  {'ours / C':22}" + ratios)
    return medians


def alternate(runs, measure):
    results = {"ours": [], "C": []}
    for i in range(runs):
        order = ("ours", "C") if i % 2 == 0 else ("C", "ours")
        for name in order:
            results[name].append(measure(name))
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(HERE, "..", "build", "src", "QOR-dialogs"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sizes", default="1000,60000,150000")
    options = parser.parse_args()
    sizes = [int(s) for s in options.sizes.split(",")]

    directory = tempfile.mkdtemp(prefix="qor-bench-")
    try:
        bench = Bench(os.path.abspath(options.program), build_plain_program(directory))
        try:
            print(f"{options.runs} alternating runs each; times in ms, memory in MiB")
            print("rows_mib is the peak memory above the same program showing a list of one row: what the rows cost")
            empty = {}
            for kind in ("plain", "checklist"):
                args = list_arguments(kind, 1)
                results = alternate(options.runs, lambda name: bench.first_frame(name, args, 1))
                empty[kind] = median_table(f"1 row, {kind} list", results, ["frame_ms", "cpu_ms", "tail_ms",
                                                                           "peak_mib"])
            for rows in sizes:
                for kind in ("plain", "checklist"):
                    args = list_arguments(kind, rows)
                    results = alternate(options.runs, lambda name: bench.first_frame(name, args, rows))
                    for name, runs in results.items():
                        for r in runs:
                            r["rows_mib"] = r["peak_mib"] - empty[kind][name]["peak_mib"]
                    median_table(f"{rows} rows, {kind} list: first frame, CPU until idle, idle after the "
                                 f"first frame, peak memory", results,
                                 ["frame_ms", "cpu_ms", "tail_ms", "peak_mib", "rows_mib"])
            largest = max(sizes)
            results = alternate(options.runs, lambda name: bench.radio_toggle(name, largest))
            median_table(f"{largest} rows, radio list: one toggle, key press to repaint, and its CPU", results,
                         ["repaint_ms", "cpu_ms"])
            results = alternate(options.runs, lambda name: bench.accept_all(name, largest))
            median_table(f"{largest} rows, check list with every row ticked: a click on OK, to the whole "
                         f"answer and to the exit", results, ["answer_ms", "exit_ms"])
        finally:
            bench.stop()
    finally:
        shutil.rmtree(directory, ignore_errors=True)


if __name__ == "__main__":
    main()
