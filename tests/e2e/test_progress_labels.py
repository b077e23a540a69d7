#!/usr/bin/python3
"""Label lines that a script's output can make of the progress dialog: a "#" line of megabytes, and a flood of
labels wider than the dialog. The dialog keeps its timeout and its keys, stays within its memory, and keeps
painting."""

import os
import threading
import time

from pixels import Screen
from session import LIMIT, wait_for
from xsession import X11TestCase, main


def resident_kb(pid, field):
    with open(f"/proc/{pid}/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith(field + ":"))


class Feed:
    """A pipe for the program's standard input and a thread that writes to it; the pipe stays open until the
    test ends, as a script's does while its job runs."""

    def __init__(self, test):
        self.read_end, self.write_end = os.pipe()
        self.written = threading.Event()
        self.thread = None
        test.addCleanup(self.close)

    def write(self, data):
        """Writes in the background; `written` is set once the program has taken all of it."""
        self.write_blocks(data, 1)

    def _write_all(self, data):
        view = memoryview(data)
        while view:
            view = view[os.write(self.write_end, view):]

    def write_blocks(self, block, count):
        """Writes the block `count` times in the background; `written` is set once the program has taken it."""
        def run():
            try:
                for _ in range(count):
                    self._write_all(block)
                self.written.set()
            except OSError:
                pass
        self.thread = threading.Thread(target=run, daemon=True)
        self.thread.start()

    def release_read_end(self):
        os.close(self.read_end)

    def close(self):
        """After the program has ended, when a write still under way fails at once."""
        if self.thread is not None:
            self.thread.join(timeout=LIMIT)
        if self.write_end is not None:
            os.close(self.write_end)
            self.write_end = None


# What the program needs, not what the address sanitizer keeps of the memory it frees to catch later uses.
WITHOUT_QUARANTINE = {"ASAN_OPTIONS": ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "quarantine_size_mb=0",
                                                               "thread_local_quarantine_size_kb=0"]))}


class LongLabelLines(X11TestCase):
    def start(self, *args):
        feed = Feed(self)
        run = self.run_program("--progress", "--text", "start", *args, stdin=feed.read_end, env=WITHOUT_QUARANTINE)
        feed.release_read_end()
        return run, feed

    def test_the_timeout_ends_the_dialog_whatever_the_label_line(self):
        for megabytes in (1, 10):
            with self.subTest(f"{megabytes} MB"):
                run, feed = self.start("--timeout", "2")
                feed.write(b"#" + b"W" * (megabytes << 20) + b"\n")
                self.assertEnds(run, 5)
                print(f"# a label line of {megabytes} MB: the 2 s timeout ended the dialog after "
                      f"{time.monotonic() - run.started:.1f} s", flush=True)

    def test_escape_is_acted_on_and_memory_stays_bounded(self):
        cases = [
            ("one word", b"#" + b"W" * (10 << 20) + b"\n"),
            ("markup", b"# <b>" + b"bold words " * 300000 + b"</b>\n"),
            ("lines", b"#" + b"a line\\n" * (1 << 20) + b"\n"),
        ]
        for name, line in cases:
            with self.subTest(name):
                run, feed = self.start()
                window = run.window()
                before = resident_kb(run.process.pid, "VmRSS")
                # The bar at half tells that the line before it has been taken and shown.
                feed.write(line + b"50\n")
                wait_for(feed.written.is_set, "the line was taken")
                screen = Screen(self.server)
                wait_for(lambda: bar_shows_half(screen.capture(window)), "the bar at half")
                peak = resident_kb(run.process.pid, "VmHWM")
                self.server.focus(window)
                sent = time.monotonic()
                self.server.key("Escape")
                self.assertEnds(run, 1)
                print(f"# {name}, {len(line) >> 20} MB: peak {peak / 1024:.0f} MB ({before / 1024:.0f} MB before "
                      f"the line); the program had ended {(time.monotonic() - sent) * 1000:.0f} ms after Escape",
                      flush=True)
                self.assertLess(peak - before, 64 * 1024, f"{(peak - before) / 1024:.0f} MB more for the line")


def bar_shows_half(capture):
    """Whether a row of the window has the highlight colour of the bar over about half of its width."""
    width, height, data = capture
    for y in range(height):
        row = data[y * width * 4:(y + 1) * width * 4]
        xs = [x for x in range(0, width, 2) if row[4 * x] > row[4 * x + 2] + 60 and row[4 * x] > row[4 * x + 1] + 30]
        if xs and abs((max(xs) - min(xs)) / (width - 24) - 0.5) < 0.05:
            return True
    return False


def painted(capture):
    """Whether the window shows anything yet: a window GTK has not drawn into is black."""
    _, _, data = capture
    return any(data[i] or data[i + 1] or data[i + 2] for i in range(0, len(data), 64))


class WideLabelFloods(X11TestCase):
    def test_the_window_keeps_painting_while_it_takes_the_flood(self):
        # The frames that the window shows while the program takes a flood of a given length: where each
        # label is laid out anew before the window may paint, it shows one now and then, however long the
        # flood; where painting keeps its turn, frames keep coming as the labels change.
        wide = "w" * 300
        cases = [
            ("the same label", f"# {wide}\n" * 1000, 300, 1),
            ("labels and numbers", "".join(f"# {n} {wide}\n{n % 100}\n" for n in range(1000)), 3000, 10),
        ]
        for name, block, blocks, frames in cases:
            with self.subTest(name):
                feed = Feed(self)
                run = self.run_program("--progress", "--text", "start", stdin=feed.read_end)
                feed.release_read_end()
                window = run.window()
                screen = Screen(self.server)
                feed.write_blocks(block.encode(), blocks)
                shown = 0
                last = None
                while not feed.written.is_set():
                    capture = screen.capture(window)
                    if capture != last and painted(capture):
                        shown += 1
                    last = capture
                wait_for(lambda: painted(screen.capture(window)), "the window painted")
                print(f"# {name}: {shown} different frames shown while {len(block) * blocks >> 20} MB of lines "
                      f"were taken", flush=True)
                self.assertGreaterEqual(shown, frames)
                self.server.close(window)
                self.assertEnds(run, 1)


if __name__ == "__main__":
    main()
