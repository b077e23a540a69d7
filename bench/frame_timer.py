"""Times a GTK program from exec to its first painted frame, watched from outside through X events.

The root window reports every new top-level window (CreateNotify, MapNotify). Each new window gets an
X DAMAGE object at once, before it is mapped, so the first damage event after its MapNotify is the
first time the program drew into it. CPU time and peak memory come from the child's rusage, taken
when it is stopped a moment after that first frame.
"""

import os
import signal
import statistics
import subprocess
import time

from Xlib import X, display
from Xlib.ext import damage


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

    def measure(self, argv, env=None, settle=0.1, limit=30.0, on_frame=None, stdin=subprocess.DEVNULL,
                stop_after=None):
        """Starts argv; returns a dict with first_frame_ms, cpu_ms, maxrss_kb and frames (damage events
        seen until the child ended or was stopped). `on_frame(timer, child, window)` may drive the child
        after its first frame; without it the child is stopped `settle` seconds after that frame. With
        stop_after, the child is stopped that many seconds after its start instead, drawn or not."""
        self._drain()
        damages = {}
        mapped = set()
        first_frame = None
        frames = 0
        start = time.monotonic()
        child = subprocess.Popen(argv, env=env, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        stop_at = None
        usage = None
        while True:
            now = time.monotonic()
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
            if pid == child.pid:
                child.returncode = status  # reaped here, so that its rusage is ours to read
                break
            usage = None
            if now - start > limit:
                child.kill()
                limit = float("inf")
            if stop_after is not None and now - start >= stop_after:
                child.send_signal(signal.SIGTERM)
                stop_after = None
            if stop_at is not None and now >= stop_at:
                child.send_signal(signal.SIGTERM)
                stop_at = None
            if not self.x.pending_events():
                time.sleep(0.0005)
                continue
            event = self.x.next_event()
            if event.type == X.CreateNotify:
                damages[event.window.id] = event.window.damage_create(damage.DamageReportNonEmpty)
            elif event.type == X.MapNotify:
                mapped.add(event.window.id)
            elif event.type == self.damage_event:
                self.x.damage_subtract(event.damage)
                if event.drawable.id in mapped:
                    frames += 1
                    if first_frame is None:
                        first_frame = time.monotonic() - start
                        if on_frame is not None:
                            on_frame(self, child, event.drawable)
                        elif stop_after is None:
                            stop_at = time.monotonic() + settle
        self.x.sync()  # the damage objects died with the child's windows
        return {
            "first_frame_ms": None if first_frame is None else first_frame * 1000,
            "cpu_ms": None if usage is None else (usage.ru_utime + usage.ru_stime) * 1000,
            "maxrss_kb": None if usage is None else usage.ru_maxrss,
            "frames": frames,
        }


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else float("nan")


def compare(timer, programs, runs, env=None):
    """Runs each program once per round, alternating, and returns {name: [result, ...]}."""
    results = {name: [] for name in programs}
    for _ in range(runs):
        for name, argv in programs.items():
            results[name].append(timer.measure(argv, env=env))
    return results


def print_table(results, baseline, keys=("first_frame_ms", "cpu_ms", "maxrss_kb")):
    width = max(len(name) for name in results)
    header = "".join(f"{key:>18}" for key in keys)
    print(f"{'program':<{width}}{header}")
    base = {key: median(r[key] for r in results[baseline]) for key in keys}
    for name, runs in results.items():
        cells = ""
        for key in keys:
            value = median(r[key] for r in runs)
            ratio = value / base[key] if base[key] else float("nan")
            cells += f"{value:>10.1f} ({ratio:4.2f})"
        print(f"{name:<{width}}{cells}")
    print(f"(medians; ratios against {baseline})")
