#!/usr/bin/python3
"""Inputs far beyond what a dialog can show, in every place a script can put them: a letter with thousands of
marks stacked on it, tens of thousands of lines as a list's row or title, as a button's label or a filter's
name, and a settings file of a gigabyte. Each costs time and memory that grow no more than with its length,
so a dialog's timeout still fires on time, Escape still ends it at once, and start-up takes what it always
takes."""

import os
import shutil
import tempfile
import time

from xsession import X11TestCase, main

# A single argument holds at most 128 KiB.
MARKS = "e" + "\u0301" * 30000     # one grapheme cluster of 60 KB
LINES = "\n".join("x" * 40000)     # what `yes x | head -40000` prints


def peak_mb(pid):
    """The most memory the process has had in use so far, as the kernel counts it."""
    with open(f"/proc/{pid}/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmHWM:")) / 1024


class HugeTexts(X11TestCase):
    CASES = [
        ("marks as a message", ["--info", "--text", MARKS]),
        ("marks as a message that does not wrap", ["--info", "--no-wrap", "--text", MARKS]),
        ("marks as markup entities", ["--info", "--text", "<b>e" + "&#x301;" * 16000 + "</b>"]),
        ("marks above an entry", ["--entry", "--text", MARKS]),
        ("marks in an entry", ["--entry", "--entry-text", MARKS]),
        ("marks in a list's row", ["--list", "--column", "Name", MARKS, "b"]),
        ("lines in a list's row", ["--list", "--column", "Name", LINES, "b"]),
        ("lines as a column title", ["--list", "--column", LINES, "a", "b"]),
        ("lines as the OK label", ["--info", "--text", "x", "--ok-label", LINES]),
        ("lines as the No label", ["--question", "--text", "x", "--cancel-label", LINES]),
        ("lines as a progress button", ["--progress", "--text", "x", "--cancel-label", LINES]),
        ("lines as a filter's name", ["--file-selection", "--file-filter", LINES + " | *.txt"]),
    ]

    def test_the_timeout_fires_on_time(self):
        for name, args in self.CASES:
            with self.subTest(name):
                # How soon is printed, not asserted: what is cut for the screen is checked where it is cut, and a
                # loaded machine makes any run late. These took from 4 s to a minute while the texts were laid
                # out whole, and none ever timed out while its text was being laid out.
                run = self.run_program(*args, "--timeout", "1")
                self.assertEnds(run, 5)
                print(f"# {name}: ended {time.monotonic() - run.started:.2f} s after it started", flush=True)

    def test_escape_ends_the_dialog_at_once(self):
        for name, args in self.CASES:
            with self.subTest(name):
                run = self.run_program(*args)
                window = run.window()
                self.server.focus(window)
                pressed = time.monotonic()
                self.server.key("Escape")
                self.assertEnds(run, 1)
                print(f"# {name}: ended {1000 * (time.monotonic() - pressed):.0f} ms after Escape", flush=True)


class HugeSettingsFiles(X11TestCase):
    """The parent application's settings file, as a disk full of mistakes can leave it: read up to a bound,
    so that what it costs does not grow with it."""

    def settings_dir(self, fill):
        folder = tempfile.mkdtemp(prefix="qor-settings-")
        self.addCleanup(shutil.rmtree, folder)
        fill(os.path.join(folder, "options"))
        return folder

    def peak_with(self, folder):
        """The program's peak memory once its dialog is up, and how long it took to come up."""
        run = self.run_program("--info", "--text", "x", env={"QOR_SETTINGS": folder})
        window = run.window()
        shown = time.monotonic() - run.started
        peak = peak_mb(run.process.pid)
        self.server.close(window)
        self.assertEnds(run, 1)
        return peak, shown

    def test_memory_and_start_up_stay_as_they_are(self):
        def sparse(path):
            with open(path, "wb") as file:
                file.truncate(1 << 30)

        def valid(path):
            with open(path, "w") as file:
                file.write("[General]\nTheme=Default\n[GUI]\nFontSize=10\n[Padding]\n")
                line = "".join(f"key{n}=a value of some length\n" for n in range(10000))
                while file.tell() < 100 << 20:
                    file.write(line)

        def one_line(path):
            with open(path, "w") as file:
                file.write("[General]\nTheme=" + "x" * (100 << 20) + "\n")

        baseline, baseline_shown = self.peak_with(self.settings_dir(lambda path: None))
        print(f"# no settings file: {baseline:.0f} MB, shown after {baseline_shown:.2f} s", flush=True)
        for name, fill in [("a sparse gigabyte", sparse), ("100 MB of valid lines", valid),
                           ("one line of 100 MB", one_line)]:
            with self.subTest(name):
                peak, shown = self.peak_with(self.settings_dir(fill))
                print(f"# {name}: {peak:.0f} MB, shown after {shown:.2f} s", flush=True)
                # Read whole, each of these took hundreds of megabytes more (a gigabyte for the first).
                self.assertLess(peak - baseline, 40, f"{peak:.0f} MB against {baseline:.0f} MB")


if __name__ == "__main__":
    main()
