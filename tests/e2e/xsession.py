"""Drive the real QOR-dialogs executable on a private X server, as a person at the keyboard would.

Each test case gets the program's exact standard output, standard error and exit status. Input goes
through the XTEST extension (real key presses and pointer clicks) and windows are closed with the
WM_DELETE_WINDOW request that a window manager sends, so GTK sees exactly what it sees on a desktop.
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

from Xlib import X, XK, Xatom, display, protocol
from Xlib.ext import xtest

PROGRAM = os.environ.get("QOR_DIALOGS", "")


class XServer:
    """A private Xvfb without a window manager, stopped by its process id."""

    def __init__(self, width=1280, height=1024):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as reader:
            while not number.endswith(b"\n"):
                chunk = reader.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.name = ":" + number.decode().strip()
        self.x = display.Display(self.name)
        self.root = self.x.screen().root
        self.atom_pid = self.x.intern_atom("_NET_WM_PID")
        self.atom_protocols = self.x.intern_atom("WM_PROTOCOLS")
        self.atom_delete = self.x.intern_atom("WM_DELETE_WINDOW")

    def stop(self):
        try:
            self.x.close()
        finally:
            self.process.terminate()
            self.process.wait(timeout=10)

    # Windows

    def windows_of(self, pid):
        """Viewable top-level windows whose _NET_WM_PID is pid."""
        found = []
        for window in self.root.query_tree().children:
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                prop = window.get_full_property(self.atom_pid, Xatom.CARDINAL)
            except Exception:  # the window may vanish while we look at it
                continue
            if prop is not None and len(prop.value) and prop.value[0] == pid:
                found.append(window)
        return found

    def wait_window(self, process, timeout=10.0, count=1):
        """The process's newest viewable window once at least `count` of them are mapped."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            windows = self.windows_of(process.pid)
            if len(windows) >= count:
                return windows[-1]
            if process.poll() is not None:
                raise AssertionError(f"the program ended with {process.returncode} before its window mapped")
            time.sleep(0.02)
        raise AssertionError("no window was mapped in time")

    def title(self, window):
        prop = window.get_full_property(self.x.intern_atom("_NET_WM_NAME"), 0)
        if prop is None:
            return None
        value = prop.value
        return value.decode() if isinstance(value, bytes) else value

    def geometry(self, window):
        g = window.get_geometry()
        origin = window.translate_coords(self.root, 0, 0)
        return (-origin.x, -origin.y, g.width, g.height)

    def focus(self, window):
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.x.sync()
        # GTK acts on keys only once it has handled the FocusIn that precedes them.
        time.sleep(0.15)

    def close(self, window):
        """The request a window manager sends when the user closes the window."""
        event = protocol.event.ClientMessage(
            window=window, client_type=self.atom_protocols,
            data=(32, [self.atom_delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=0)
        self.x.sync()

    # Input through XTEST

    def _keycode(self, name):
        keysym = XK.string_to_keysym(name)
        if keysym == 0 and len(name) == 1:
            keysym = ord(name)
        code = self.x.keysym_to_keycode(keysym)
        if code == 0:
            raise ValueError(f"no key for {name!r}")
        return code

    def key(self, combo, pause=0.05):
        """A key or a chord such as 'Return', 'alt+y', 'shift+Tab', 'ctrl+l'."""
        aliases = {"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L"}
        names = [aliases.get(part, part) for part in combo.split("+")]
        codes = [self._keycode(name) for name in names]
        for code in codes:
            xtest.fake_input(self.x, X.KeyPress, code)
        for code in reversed(codes):
            xtest.fake_input(self.x, X.KeyRelease, code)
        self.x.sync()
        time.sleep(pause)

    def type_text(self, text):
        for char in text:
            name = {" ": "space", "/": "slash", ".": "period", "-": "minus", "_": "underscore",
                    ":": "colon", "\n": "Return"}.get(char, char)
            keysym = XK.string_to_keysym(name)
            code = self.x.keysym_to_keycode(keysym)
            shifted = code != 0 and self.x.keycode_to_keysym(code, 0) != keysym
            self.key(("shift+" if shifted else "") + name, pause=0.01)

    def click(self, window, x, y, button=1):
        """A press and release at (x, y) inside the window."""
        wx, wy, _, _ = self.geometry(window)
        xtest.fake_input(self.x, X.MotionNotify, x=wx + x, y=wy + y)
        self.x.sync()
        time.sleep(0.05)
        xtest.fake_input(self.x, X.ButtonPress, button)
        xtest.fake_input(self.x, X.ButtonRelease, button)
        self.x.sync()
        time.sleep(0.05)


class Run:
    """One run of the program under test."""

    def __init__(self, server, args, env=None, stdin=subprocess.DEVNULL, cwd=None, unset=()):
        environment = dict(os.environ)
        environment.update({"DISPLAY": server.name, "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11"})
        environment.pop("WAYLAND_DISPLAY", None)
        if env:
            environment.update(env)
        for name in unset:
            environment.pop(name, None)
        self.server = server
        self.started = time.monotonic()
        self.process = subprocess.Popen([PROGRAM] + list(args), env=environment, stdin=stdin,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=cwd)

    def window(self, timeout=10.0, count=1):
        return self.server.wait_window(self.process, timeout, count)

    def finish(self, timeout=10.0):
        """(status, stdout, stderr); a run that does not end in time is killed and fails the test."""
        try:
            out, err = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            out, err = self.process.communicate()
            raise AssertionError(f"the program did not end within {timeout} s; stderr: {err!r}")
        return self.process.returncode, out, err


class X11TestCase(unittest.TestCase):
    """Shares one private X server between the cases of a class."""

    @classmethod
    def setUpClass(cls):
        if not PROGRAM:
            raise unittest.SkipTest("QOR_DIALOGS is not set; run through meson test")
        cls.server = XServer()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def run_program(self, *args, **kwargs):
        return Run(self.server, args, **kwargs)

    def assertEnds(self, run, status, out=b"", err=b"", timeout=10.0):
        got_status, got_out, got_err = run.finish(timeout)
        self.assertEqual((got_status, got_out, got_err), (status, out, err))

    def temporary_directory(self):
        directory = tempfile.TemporaryDirectory(prefix="qor-e2e-")
        self.addCleanup(directory.cleanup)
        return directory.name


class TapResult(unittest.TestResult):
    """Reports each case as a TAP line, so that the test harness counts cases rather than files."""

    def __init__(self, stream):
        super().__init__()
        self.stream = stream
        self.number = 0
        self.failed_cases = set()

    def _line(self, text):
        self.number += 1
        self.stream.write(f"{text.replace('#NUM', str(self.number))}\n")
        self.stream.flush()

    def addFailure(self, test, err):
        super().addFailure(test, err)
        self._report(test, self.failures[-1][1])

    def addError(self, test, err):
        super().addError(test, err)
        self._report(test, self.errors[-1][1])

    def addSubTest(self, test, subtest, err):
        # A failing subtest fails its case; the case's own success line must then not follow.
        super().addSubTest(test, subtest, err)
        if err is not None:
            self.failed_cases.add(test.id())
            self._report(subtest, self._exc_info_to_string(err, test))

    def addSuccess(self, test):
        if test.id() not in self.failed_cases:
            self._line(f"ok #NUM - {test.id()}")

    def addSkip(self, test, reason):
        self._line(f"ok #NUM - {test.id()} # SKIP {reason}")

    def _report(self, test, text):
        self._line(f"not ok #NUM - {test.id()}")
        sys.stderr.write(f"{test.id()}\n{text}\n")
        self.stream.write("".join(f"# {line}\n" for line in text.splitlines()))


def main():
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules["__main__"])
    result = TapResult(sys.stdout)
    suite.run(result)
    print(f"1..{result.number}", flush=True)  # a trailing plan: failing subtests add lines of their own
    sys.exit(0 if result.wasSuccessful() else 1)
