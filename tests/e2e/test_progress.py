#!/usr/bin/python3
"""The progress dialog driven by real scripts through a pipe, ended the ways a person ends it."""

import ctypes
import errno
import fcntl
import os
import resource
import signal
import subprocess
import threading
import time

from Xlib import X

from pixels import Screen
from session import LIMIT, run_environment, wait_for
from xsession import PROGRAM, X11TestCase, main

PR_SET_CHILD_SUBREAPER = 36
F_GETPIPE_SZ = 1032


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:")) / 1024


def parent_of(pid):
    with open(f"/proc/{pid}/stat") as stat:
        return int(stat.read().rsplit(")", 1)[1].split()[1])


class InputPipe:
    """A pipe for the program's standard input that the test writes to and closes when it likes."""

    def __init__(self):
        self.read_end, self.write_end = os.pipe()

    def write(self, text):
        os.write(self.write_end, text.encode())

    def close(self):
        if self.write_end is not None:
            os.close(self.write_end)
            self.write_end = None

    def release_read_end(self):
        os.close(self.read_end)


class ProgressDialog(X11TestCase):
    def start(self, *args, script=None, pipe=None, env=None, script_input=None):
        """Starts the dialog reading from a shell script's output or from a pipe the test holds."""
        if script is not None:
            feeder = subprocess.Popen(["/bin/sh", "-c", script], stdout=subprocess.PIPE, stdin=script_input)
            self.addCleanup(feeder.wait)
            run = self.run_program("--progress", *args, stdin=feeder.stdout, env=env)
            feeder.stdout.close()
            return run
        run = self.run_program("--progress", *args, stdin=pipe.read_end, env=env)
        pipe.release_read_end()
        self.addCleanup(pipe.close)
        return run

    def bar_fill(self, window):
        """The share of the bar's trough covered by the highlight colour, read from the window's pixels."""
        geometry = window.get_geometry()
        image = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
        data = image.data
        best = 0
        for y in range(geometry.height):
            row = data[y * geometry.width * 4:(y + 1) * geometry.width * 4]
            xs = [x for x in range(geometry.width)
                  if row[4 * x] > row[4 * x + 2] + 60 and row[4 * x] > row[4 * x + 1] + 30]
            if xs:
                best = max(best, max(xs) - min(xs) + 1)
        return best / (geometry.width - 24)  # the content area's border is 12 pixels on each side

    def wait_fill(self, window, expected):
        fill = [None]

        def showing():
            fill[0] = self.bar_fill(window)
            return abs(fill[0] - expected) < 0.05
        wait_for(showing, lambda: f"the bar at {expected:.2f} (it shows {fill[0]:.2f})")

    def end_input(self, window, pipe):
        """Closes the input and waits until the dialog shows that it has ended: OK usable, Cancel not."""
        screen = Screen(self.server)
        before = screen.settled_capture(window)
        pipe.close()
        wait_for(lambda: screen.capture(window) != before, "the dialog showed the end of its input")

    def test_a_script_moves_the_bar_and_auto_close_ends_with_it(self):
        # The script's last step waits for the test, so that the dialog is surely seen half way.
        step = InputPipe()
        self.addCleanup(step.close)
        run = self.start("--text", "Copying", "--auto-close", script_input=step.read_end,
                         script="echo 10; echo '# Half way'; echo 50; read next; echo 100")
        step.release_read_end()
        window = run.window()
        self.assertEqual(self.server.title(window), "Progress")
        self.wait_fill(window, 0.5)
        self.server.handled(window, run.process)  # the job is still running, and so is the dialog
        step.write("go\n")
        self.assertEnds(run, 0)

    def test_input_that_ends_at_30_leaves_the_bar_there(self):
        pipe = InputPipe()
        run = self.start("--text", "x", pipe=pipe)
        window = run.window()
        pipe.write("30\n")
        self.wait_fill(window, 0.3)
        self.end_input(window, pipe)
        self.assertAlmostEqual(self.bar_fill(window), 0.3, delta=0.05)  # finished, not set to 100%
        self.server.focus(window)
        self.server.key("Return")  # OK has become the default
        self.assertEnds(run, 0)

    def test_empty_input(self):
        with self.subTest("auto close"):
            run = self.start("--auto-close", script="true")
            self.assertEnds(run, 0)
        with self.subTest("OK usable at once"):
            run = self.start(script="true")
            window = run.window()
            self.server.focus(window)
            self.server.key("Return")
            self.assertEnds(run, 0)

    def test_cancel_and_close_decline(self):
        cases = [
            ("Cancel by its access key", [], lambda window: self.server.key("alt+c")),
            ("Cancel by its own label", ["--cancel-label", "_Stop"], lambda window: self.server.key("alt+s")),
            ("window closed", [], self.server.close),
            ("window closed without Cancel", ["--no-cancel"], self.server.close),
            ("Escape", [], lambda window: self.server.key("Escape")),
            ("Escape without Cancel", ["--no-cancel"], lambda window: self.server.key("Escape")),
            # OK cannot be pressed yet: the focus is on Cancel, and Enter presses it.
            ("Enter while the job runs", [], lambda window: self.server.key("Return")),
        ]
        for name, args, end in cases:
            with self.subTest(name):
                pipe = InputPipe()
                run = self.start("--text", "x", *args, pipe=pipe)
                window = run.window()
                pipe.write("40\n")
                self.wait_fill(window, 0.4)
                self.server.focus(window)
                end(window)
                self.assertEnds(run, 1)

    def shell_parent(self, args, end):
        """A shell that traps SIGTERM runs the dialog; returns the shell's output and status."""
        pipe = InputPipe()
        script = "trap 'echo TERM-trapped' TERM; \"$0\" --progress \"$@\"; echo \"dialog $?\""
        run = self.run_shell(script, *args, stdin=pipe.read_end)
        pipe.release_read_end()
        self.addCleanup(pipe.close)
        end(pipe, run.window())
        return run.finish()

    def test_auto_kill_signals_the_shell_that_started_it(self):
        def cancel(pipe, window):
            self.server.focus(window)
            self.server.key("alt+c")

        def close(pipe, window):
            self.server.close(window)

        def accept(pipe, window):
            self.end_input(window, pipe)
            self.server.focus(window)
            self.server.key("Return")

        cases = [
            ("Cancel", ["--auto-kill"], cancel, b"TERM-trapped\ndialog 1\n"),
            ("closed", ["--auto-kill", "--no-cancel"], close, b"TERM-trapped\ndialog 1\n"),
            ("OK", ["--auto-kill"], accept, b"dialog 0\n"),
            ("timeout", ["--auto-kill", "--timeout", "1"], lambda pipe, window: None, b"dialog 5\n"),
            ("Cancel without --auto-kill", [], cancel, b"dialog 1\n"),
        ]
        for name, args, end, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.shell_parent(args, end), (0, expected, b""))

    def test_auto_kill_spares_whoever_inherits_an_orphan(self):
        # Like a session's subreaper, this test process adopts the dialog once its shell has gone.
        libc = ctypes.CDLL(None, use_errno=True)
        self.assertEqual(libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0)
        self.addCleanup(libc.prctl, PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0)
        terms = []
        previous = signal.signal(signal.SIGTERM, lambda number, frame: terms.append(number))
        self.addCleanup(signal.signal, signal.SIGTERM, previous)

        pipe = InputPipe()
        self.addCleanup(pipe.close)
        # A background job's standard input would be /dev/null without the explicit redirection.
        shell = subprocess.Popen(["/bin/sh", "-c", "exec 3<&0; \"$0\" --progress --auto-kill <&3 & echo $!; wait",
                                  PROGRAM],
                                 stdin=pipe.read_end, stdout=subprocess.PIPE, env=run_environment(self.server.name))
        pipe.release_read_end()
        pid = int(shell.stdout.readline())
        window = self.server.wait_window(shell)
        self.assertEqual(parent_of(pid), shell.pid)
        # The dialog is up; now the shell that started it goes away.
        shell.kill()
        shell.wait()
        wait_for(lambda: parent_of(pid) == os.getpid(), "this process adopted the dialog")

        def kill_if_running():
            try:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        self.addCleanup(kill_if_running)
        self.server.focus(window)
        self.server.key("alt+c")

        def ended():
            done, code = os.waitpid(pid, os.WNOHANG)
            return (os.waitstatus_to_exitcode(code),) if done == pid else None
        [status] = wait_for(ended, "the adopted dialog ended")
        shell.stdout.close()
        self.assertEqual(status, 1)
        # A signal the dialog sent came before it ended; its handler ran when waitpid returned.
        self.assertEqual(terms, [])

    def test_cancel_is_acted_on_during_a_flood(self):
        # A producer that never stops, writing in small pieces, so that the key comes while lines still pour in.
        # The piece ends with a whole line, so that no two pieces join into a percentage of 100 or more.
        lines = "".join(f"# file {i}\n" if i % 100 == 99 else f"{i % 100}\n" for i in range(2000)).encode()
        piece = memoryview(lines)[:lines.rindex(b"\n", 0, 4096) + 1]
        for key in ("Escape", "alt+c"):
            with self.subTest(key):
                pipe = InputPipe()
                held = fcntl.fcntl(pipe.write_end, F_GETPIPE_SZ)
                run = self.start("--text", "x", pipe=pipe)
                written = [0]
                ending = []

                def write(fd=pipe.write_end):
                    try:
                        while True:
                            written[0] += os.write(fd, piece)
                    except OSError as error:
                        ending.append(error)

                writer = threading.Thread(target=write, daemon=True)
                writer.start()
                # Should the case fail, the program is stopped first, and the writer then ends on the closed pipe.
                self.addCleanup(writer.join, LIMIT)
                self.addCleanup(run.stop)
                window = run.window()
                # More written since the window mapped than the pipe holds: the dialog is taking its input.
                mapped = written[0]
                wait_for(lambda: written[0] > mapped + held, "the dialog took input while it was up")
                self.server.focus(window)
                sent = time.monotonic()
                self.server.key(key)
                self.assertEnds(run, 1)
                latency = (time.monotonic() - sent) * 1000
                # The writer goes on until the dialog has gone: it ends on the closed pipe, nowhere else.
                writer.join(LIMIT)
                self.assertFalse(writer.is_alive(), "the writer is still writing into a pipe nobody reads")
                self.assertEqual([error.errno for error in ending], [errno.EPIPE])
                print(f"# {key} during a flood: the program had ended {latency:.0f} ms after the key "
                      f"({written[0] / 1e6:.1f} MB of lines written by then)", flush=True)

    def test_memory_stays_bounded_whatever_the_producer_does(self):
        cases = [
            ("a producer far faster than the dialog", dict(script="yes 50")),
            ("one line that never ends", dict(stdin=open("/dev/zero", "rb"))),
            ("labels far faster than the dialog", dict(script="yes '# <b>file</b> of many'")),
        ]
        for name, source in cases:
            with self.subTest(name):
                if "stdin" in source:
                    self.addCleanup(source["stdin"].close)
                    run = self.run_program("--progress", "--text", "x", **source)
                else:
                    run = self.start("--text", "x", **source)
                window = run.window()
                first = resident_mb(run.process.pid)
                time.sleep(1.5)  # long enough for an unbounded queue to take hundreds of megabytes
                grown = resident_mb(run.process.pid) - first
                self.server.close(window)
                self.assertEnds(run, 1)
                self.assertLess(grown, 50, f"{grown:.0f} MB more after 1.5 s")

    def test_running_out_of_memory_ends_with_one_line_and_255(self):
        # One allocation arena for every thread, and an address space limited to what the dialog has once it
        # is up and a megabyte more: the reader's room for a long line is the first thing that cannot grow.
        pipe = InputPipe()
        run = self.start("--text", "x", pipe=pipe, env={"GLIBC_TUNABLES": "glibc.malloc.arena_max=1"})
        run.window()
        with open(f"/proc/{run.process.pid}/maps") as maps:
            if "libasan" in maps.read():
                run.process.kill()
                run.finish()
                self.skipTest("the address sanitizer reports running out of memory itself")
        size_kib = next(int(line.split()[1]) for line in open(f"/proc/{run.process.pid}/status")
                        if line.startswith("VmSize:"))
        resource.prlimit(run.process.pid, resource.RLIMIT_AS, ((size_kib + 1024) * 1024, resource.RLIM_INFINITY))
        try:
            for _ in range(16):
                pipe.write("7" * (1 << 20))
            pipe.write("\n")
        except BrokenPipeError:
            pass  # the dialog has already given up
        self.assertEnds(run, 255, err=b"QOR-dialogs: out of memory\n")

    def test_a_reader_thread_that_cannot_start(self):
        # A stack limit of a terabyte makes every new thread's stack allocation fail.
        status, out, err = self.run_shell('ulimit -s 1000000000 && exec "$0" --progress').finish()
        self.assertEqual(status, 255)
        self.assertEqual(out, b"")
        self.assertRegex(err.decode(), r"\AQOR-dialogs: cannot start reading standard input: [^\n]+\n\Z")


if __name__ == "__main__":
    main()
