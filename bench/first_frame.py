"""Times a GUI program from the outside: exec, first painted frame, CPU until idle, peak memory.

The first frame is seen through the X server, not guessed by polling: the root window reports every
top-level window that is created and mapped (SubstructureNotify), each new window gets an X DAMAGE object at
once, and the first damage on the mapped window is its first paint.
"""

import glob
import os
import select
import subprocess
import time

from Xlib import X, display
from Xlib.ext import damage


def cpu_seconds(pid):
    """CPU time of every thread of the process so far, in seconds (nanosecond counters where available)."""
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(path) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total / 1e9


def peak_memory_kib(pid):
    """The high-water mark of the resident set (VmHWM)."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


class FrameWatcher:
    """One connection to the X server that watches for new windows and their first paint."""

    def __init__(self, display_name):
        self.name = display_name
        self.x = display.Display(display_name)
        # Input-only windows cannot carry a damage object; their BadMatch is expected and harmless.
        self.x.set_error_handler(lambda *args: None)
        self.x.damage_query_version()
        self.root = self.x.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.x.sync()
        self.damages = {}
        self.mapped = None

    def close(self):
        self.x.close()

    def _events(self, deadline):
        while True:
            while self.x.pending_events():
                yield self.x.next_event()
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return
            select.select([self.x.fileno()], [], [], min(remaining, 0.05))

    def _handle(self, event):
        """Returns the window id of a damage event on the mapped window, else None."""
        if event.type == X.CreateNotify:
            window = event.window
            self.damages[window.id] = window.damage_create(damage.DamageReportNonEmpty)
            self.x.flush()
        elif event.type == X.MapNotify and self.mapped is None and event.window.id in self.damages:
            self.mapped = event.window
        elif type(event).__name__ == "DamageNotify":
            self.x.damage_subtract(event.damage)
            self.x.flush()
            if self.mapped is not None and event.drawable.id == self.mapped.id and event.area.width > 0:
                return event.drawable.id
        return None

    def launch(self, argv, env=None, stdout=subprocess.DEVNULL, stack_limit=None, timeout=30.0):
        """Starts the program and waits for its first frame. Returns (process, exec time, map time, frame time)."""
        self.damages = {}
        self.mapped = None
        environment = dict(os.environ)
        environment.update({"DISPLAY": self.name, "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11"})
        environment.pop("WAYLAND_DISPLAY", None)
        if env:
            environment.update(env)

        def limits():
            if stack_limit is not None:
                import resource
                resource.setrlimit(resource.RLIMIT_STACK, (stack_limit, stack_limit))

        started = time.monotonic()
        process = subprocess.Popen(argv, env=environment, stdin=subprocess.DEVNULL, stdout=stdout,
                                   stderr=subprocess.DEVNULL, preexec_fn=limits)
        mapped_at = None
        for event in self._events(started + timeout):
            was_mapped = self.mapped is not None
            painted = self._handle(event)
            if not was_mapped and self.mapped is not None:
                mapped_at = time.monotonic()
            if painted is not None:
                return process, started, mapped_at, time.monotonic()
            if process.poll() is not None:
                break
        process.kill()
        process.wait()
        raise RuntimeError(f"no first frame from {argv[0]}")

    def next_paint(self, timeout=10.0):
        """Waits for the next paint of the mapped window; returns its time, or None."""
        for event in self._events(time.monotonic() + timeout):
            if self._handle(event) is not None:
                return time.monotonic()
        return None

    def drain(self, quiet=0.3, timeout=10.0):
        """Handles events until none has come for `quiet` seconds."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.next_paint(quiet) is None:
                return


def wait_idle(pid, quiet=0.5, busy_share=0.02, step=0.025, timeout=30.0):
    """Polls the CPU time until the process has used less than `busy_share` of a core for `quiet` seconds.
    Returns (time it was last busy, CPU seconds by then)."""
    last = cpu_seconds(pid)
    last_busy = previous = time.monotonic()
    busy_cpu = last
    end = last_busy + timeout
    while time.monotonic() < end:
        time.sleep(step)
        now = time.monotonic()
        cpu = cpu_seconds(pid)
        if cpu - last > busy_share * (now - previous):
            last_busy = now
            busy_cpu = cpu
        last, previous = cpu, now
        if now - last_busy >= quiet:
            break
    return last_busy, busy_cpu
