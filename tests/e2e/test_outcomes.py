#!/usr/bin/python3
"""Endings that are nobody's answer: the display going away, a timeout over a dialog left alone or over a
question the dialog asks itself, --auto-kill in a process that another session adopted, a display without a session bus, window
sizes the toolkit does not take. What a script reads must stay true in each."""

import ctypes
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from session import LIMIT, XServer, run_environment, wait_for
from wayland_session import SEAT_NOISE, Trace, Weston
from xsession import PROGRAM, AccountTestCase, Run, X11TestCase, main


def lost_line(name):
    return f"QOR-dialogs: lost the connection to the display {name}\n".encode()


class LostX11Display(unittest.TestCase):
    """Each case has an X server of its own, ended by its process id while the dialog is up."""

    def setUp(self):
        if not PROGRAM:
            self.skipTest("QOR_DIALOGS is not set; run through meson test")
        self.server = XServer()
        self.addCleanup(self.stop_server)

    def stop_server(self):
        if self.server.process.poll() is None:
            self.server.stop()

    def end_server(self):
        self.server.process.kill()
        self.server.process.wait(timeout=LIMIT)

    def test_every_dialog_reports_the_lost_display(self):
        cases = [
            ("question", ["--question", "--text", "Keep the backup?"], None),
            ("list", ["--list", "--column", "A", "a", "b"], None),
            ("file selection", ["--file-selection"], None),
            ("progress in a flood", ["--progress", "--text", "x"], ["yes", "50"]),
        ]
        for index, (name, args, producer) in enumerate(cases):
            with self.subTest(name):
                if index > 0:
                    self.server = XServer()
                feeder = None
                stdin = subprocess.DEVNULL
                if producer is not None:
                    feeder = subprocess.Popen(producer, stdout=subprocess.PIPE)
                    stdin = feeder.stdout
                run = Run(self.server, [PROGRAM, *args], stdin=stdin)
                if feeder is not None:
                    feeder.stdout.close()
                self.server.handled(run.window(), run.process)  # up, and handling its events
                name_of_display = self.server.name
                self.end_server()
                self.assertEqual(run.finish(), (255, b"", lost_line(name_of_display)))
                if feeder is not None:
                    feeder.kill()
                    feeder.wait()

    def test_a_display_lost_before_the_window_maps(self):
        # The program reads its settings once the toolkit has started and before it builds the dialog; a large
        # settings file keeps it there while the test ends the display.
        settings = tempfile.mkdtemp(prefix="qor-settings-")
        self.addCleanup(shutil.rmtree, settings)
        options = os.path.join(settings, "options")
        with open(options, "w") as file:
            file.write("[General]\nTheme=Default\n[Padding]\n")
            file.writelines(f"key{n}=value\n" for n in range(300000))
        opened = FileOpenWatch(options)
        self.addCleanup(opened.close)
        run = Run(self.server, [PROGRAM, "--info", "--text", "x"], env={"QOR_SETTINGS": settings})
        self.assertTrue(opened.wait(LIMIT), "the program never read its settings")
        run.process.send_signal(signal.SIGSTOP)
        self.assertEqual(self.server.windows_of(run.process.pid), [])
        name_of_display = self.server.name
        self.end_server()
        run.process.send_signal(signal.SIGCONT)
        self.assertEqual(run.finish(), (255, b"", lost_line(name_of_display)))


class FileOpenWatch:
    """Tells when a file is opened, through inotify."""

    IN_OPEN = 0x20

    def __init__(self, path):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_CLOEXEC)
        if self.fd < 0 or self.libc.inotify_add_watch(self.fd, path.encode(), self.IN_OPEN) < 0:
            raise OSError(ctypes.get_errno(), "inotify")

    def wait(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        return bool(ready)

    def close(self):
        os.close(self.fd)


class LostWaylandDisplay(unittest.TestCase):
    def test_the_compositor_ending_is_reported(self):
        if not PROGRAM:
            self.skipTest("QOR_DIALOGS is not set; run through meson test")
        if shutil.which("weston") is None:
            self.skipTest("weston is not installed")
        for name, args, producer in [("question", ["--question", "--text", "Keep?"], None),
                                     ("progress in a flood", ["--progress", "--text", "x"], ["yes", "50"])]:
            with self.subTest(name):
                weston = Weston()
                self.addCleanup(weston.stop)
                feeder = subprocess.Popen(producer, stdout=subprocess.PIPE) if producer else None
                # The protocol log on standard error tells when the dialog is up.
                process = subprocess.Popen([PROGRAM] + args, env=weston.environment(), stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE,
                                           stdin=feeder.stdout if feeder else subprocess.DEVNULL)
                self.addCleanup(lambda: process.poll() is None and process.kill())
                if feeder:
                    feeder.stdout.close()
                gathered = []

                def gather():
                    while chunk := os.read(process.stderr.fileno(), 1 << 16):
                        gathered.append(chunk)
                reader = threading.Thread(target=gather, daemon=True)
                reader.start()
                wait_for(lambda: process.poll() is not None or Trace(b"".join(gathered)).mapped_toplevel(),
                         "the dialog mapped")
                weston.stop()
                process.wait(LIMIT)
                out = process.stdout.read()
                reader.join(LIMIT)
                if feeder:
                    feeder.kill()
                    feeder.wait()
                lines = [line + b"\n" for line in Trace(b"".join(gathered)).other if not SEAT_NOISE.match(line)]
                self.assertEqual((process.returncode, out, lines), (255, b"", [lost_line(weston.socket)]))


class TimeoutLeftAlone(AccountTestCase):
    def test_the_timeout_ends_every_dialog(self):
        chosen = os.path.join(self.temporary_directory(), "file.txt")
        open(chosen, "w").close()
        cases = [
            ("info", ["--info", "--text", "waiting"]),
            ("warning", ["--warning", "--text", "quiet"]),
            ("list", ["--list", "--column", "Fruit", "apple", "pear", "plum"]),
            ("file selection", ["--file-selection", "--filename", chosen]),
            ("entry", ["--entry", "--entry-text", "kept"]),
            ("scale", ["--scale"]),
            ("progress, its input still open", ["--progress"]),
        ]
        for name, args in cases:
            with self.subTest(name):
                read_end, write_end = os.pipe()  # the progress dialog reads it; nothing comes nor ends
                self.addCleanup(os.close, write_end)
                run = self.run_program(*args, "--timeout", "1", stdin=read_end)
                os.close(read_end)
                run.window()  # the window maps before the timeout ends the run
                self.assertEnds(run, 5)
                print(f"# {name}: the timeout of 1 s ended the run {time.monotonic() - run.started:.2f} s after it "
                      "started", flush=True)


class TimeoutOverAQuestion(X11TestCase):
    def test_the_timeout_closes_the_overwrite_question(self):
        folder = self.temporary_directory().encode()
        plain = os.path.join(folder, b"existing.txt")
        # A Latin-1 name in a UTF-8 folder is asked about alike.
        os.mkdir(os.path.join(folder, "caf\u00e9".encode()))
        latin1 = os.path.join(folder, "caf\u00e9".encode(), b"caf\xe9.txt")
        for target in (plain, latin1):
            with open(target, "wb") as file:
                file.write(b"x")
        cases = [
            # the file, keys after the Return that brings up the question, the timeout to begin with, status,
            # answer
            (plain, [], 3, 5, b""),                                 # the question is left open
            (latin1, [], 3, 5, b""),
            (plain, ["alt+r"], int(LIMIT), 0, plain + b"\n"),       # Replace, long before the time is up
            (plain, ["Escape"], 3, 5, b""),                         # back in the chooser, which then times out
        ]
        for target, keys, timeout, status, answer in cases:
            with self.subTest(target=target, keys=keys):
                run, _, _ = self.asked(lambda seconds: self.run_saving(
                    "--confirm-overwrite", "--filename", target, "--timeout", str(seconds)), timeout)
                for key in keys:
                    self.server.key(key)
                self.assertEnds(run, status, answer)
                if status == 5:
                    print(f"# the timeout ended the run {time.monotonic() - run.started:.2f} s after it started",
                          flush=True)
        for target in (plain, latin1):
            with open(target, "rb") as file:
                self.assertEqual(file.read(), b"x")


# The adopter: a subreaper in a session of its own, like a user's service manager. The script it runs
# starts a session of its own too (as a login does) and ends at once; the dialog, started by that script,
# waits until it has been adopted before it runs, so that the parent it records is already the adopter.
ADOPTER = r"""
import ctypes, os, signal, sys, time
ctypes.CDLL(None).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
terms = []
signal.signal(signal.SIGTERM, lambda *args: terms.append(1))
me = os.getpid()
if os.fork() == 0:
    os.setsid()
    if os.fork() == 0:
        while os.getppid() != me:
            time.sleep(0.005)
        os.execv(sys.argv[1], sys.argv[1:])
    os._exit(0)
os.wait()  # the script
print(os.getpid(), flush=True)
dialog, status = os.wait()  # a signal the dialog sent came before it ended, and was handled by now
print("dialog", os.waitstatus_to_exitcode(status), "TERM" if terms else "no TERM", flush=True)
"""


class AutoKillAcrossSessions(X11TestCase):
    def test_an_adopter_in_another_session_is_never_signalled(self):
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, write_end)
        adopter = subprocess.Popen([sys.executable, "-c", ADOPTER, PROGRAM, "--progress", "--auto-kill",
                                    "--text", "x"], stdin=read_end, stdout=subprocess.PIPE,
                                   env=run_environment(self.server.name), start_new_session=True)
        os.close(read_end)
        self.addCleanup(adopter.wait)
        adopter.stdout.readline()  # its pid, once the script has ended: the dialog is the adopter's child now
        window = self.server.wait_window(adopter)
        self.server.focus(window)
        self.server.key("alt+c")
        out, _ = adopter.communicate(timeout=LIMIT)
        self.assertEqual(out, b"dialog 1 no TERM\n")


class WindowSizes(X11TestCase):
    def test_sizes_the_toolkit_refuses_or_clamps_make_no_noise(self):
        cases = [
            (["--entry", "--width", "40000"], 32767),
            (["--info", "--text", "x", "--height", "99999", "--width", "10"], None),
            (["--entry", "--width", "300", "--height", "-5"], None),
            (["--list", "--column", "A", "--width", "-7", "--height", "40000"], None),
        ]
        for args, width in cases:
            with self.subTest(args=args):
                run = self.run_program(*args, "--timeout", "1")
                window = run.window()
                if width is not None:
                    self.assertEqual(self.server.geometry(window)[2], width)
                self.assertEnds(run, 5)


if __name__ == "__main__":
    main()
