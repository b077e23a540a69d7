"""Run QOR-dialogs under a private headless Wayland compositor (weston), with GDK_BACKEND=wayland.

The headless compositor has no screen to look at, so what the dialog shows is read from the client's
side of the protocol (WAYLAND_DEBUG=client): the top-level surface it creates, its title, and the first
buffer it attaches and commits after the compositor configured it, which is the dialog mapping.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

from Xlib import X

from session import LIMIT, run_environment, wait_for

PROGRAM = os.environ.get("QOR_DIALOGS", "")

# What the compositor's missing keyboard and pointer make GTK print; nothing of the program's own.
SEAT_NOISE = re.compile(rb"^\s*$|^\(QOR-dialogs:\d+\): Gdk-CRITICAL \*\*: [0-9:.]+: gdk_(seat|device)_\w+: "
                        rb"assertion '[^']*' failed$")
PROTOCOL_LINE = re.compile(rb"^\[\s*[0-9.]+\]\s+(->)?\s*\S+[@#]\d+\.")


def stop_compositor(process, runtime):
    """Asked to end, and killed if it does not; its runtime directory removed."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=LIMIT)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    shutil.rmtree(runtime, ignore_errors=True)


class Weston:
    """A headless weston on its own socket and runtime directory, stopped by its process id."""

    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix="qor-wayland-")
        os.chmod(self.runtime, 0o700)
        self.socket = f"qor-wayland-{os.getpid()}"
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("DISPLAY", None)
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={self.socket}", "--idle-time=0",
             "--use-pixman", "--no-config", "--shell=desktop-shell.so"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        socket_path = os.path.join(self.runtime, self.socket)

        def listening():
            if self.process.poll() is not None:
                raise RuntimeError(f"weston ended with {self.process.returncode}")
            return os.path.exists(socket_path)
        try:
            wait_for(listening, "weston listening")
        except (RuntimeError, AssertionError) as error:
            self.stop()
            raise RuntimeError(f"weston did not start: {error}")

    def environment(self, extra=None):
        return run_environment(self.socket, wayland=True,
                               env={"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DEBUG": "client", **(extra or {})})

    def stop(self):
        stop_compositor(self.process, self.runtime)


class NestedCompositor:
    """A Wayland compositor (weston, or sway, as a user of its own where the tests run as root, which sway
    refuses) shown in a window on a private X server, as its X11 backend does: keys pressed on the X server
    while that window has the keyboard reach the Wayland window the compositor gives them to, so that a test
    types as a person at the compositor does. Stopped by its process id."""

    SERVICE_USER = 65534

    def __init__(self, server, kind):
        self.server = server
        self.kind = kind
        if shutil.which(kind) is None:
            raise RuntimeError(f"{kind} is not installed (tools/packages.txt names it)")
        self.runtime = tempfile.mkdtemp(prefix=f"qor-{kind}-")
        os.chmod(self.runtime, 0o700)
        env = {name: value for name, value in os.environ.items() if name != "WAYLAND_DISPLAY"}
        env.update(DISPLAY=server.name, XDG_RUNTIME_DIR=self.runtime)
        if kind == "weston":
            self.socket = "qor-weston"
            argv = ["weston", "--backend=x11-backend.so", f"--socket={self.socket}", "--use-pixman", "--no-config",
                    "--shell=desktop-shell.so", "--idle-time=0", "--width=1024", "--height=768"]
        else:
            config = os.path.join(self.runtime, "config")
            with open(config, "w") as out:
                out.write("")  # no bar, no key bindings: nothing here uses them
            self.socket = None
            env.update(HOME=self.runtime, WLR_BACKENDS="x11", WLR_RENDERER="pixman", WLR_X11_OUTPUTS="1")
            argv = ["sway", "--config", config]
            if os.geteuid() == 0:
                os.chown(self.runtime, self.SERVICE_USER, self.SERVICE_USER)
                os.chown(config, self.SERVICE_USER, self.SERVICE_USER)
                argv = ["setpriv", f"--reuid={self.SERVICE_USER}", f"--regid={self.SERVICE_USER}", "--clear-groups",
                        *argv]
        self.process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        try:
            self.window = wait_for(self._shown, f"{kind} showing its output")
        except BaseException:
            self.stop()
            raise

    def _shown(self):
        """The compositor's window on the X server, once it listens on its socket."""
        if self.process.poll() is not None:
            raise RuntimeError(f"{self.kind} ended with {self.process.returncode}")
        if self.socket is None:
            found = [name for name in os.listdir(self.runtime)
                     if name.startswith("wayland-") and not name.endswith(".lock")]
            if not found:
                return None
            self.socket = found[0]
        if not os.path.exists(os.path.join(self.runtime, self.socket)):
            return None
        shown = [window for window in self.server.root.query_tree().children
                 if window.get_attributes().map_state == X.IsViewable]
        return shown[-1] if shown else None

    def environment(self, env=None):
        """The environment of a Wayland client of the compositor."""
        return run_environment(self.socket, wayland=True, env={"XDG_RUNTIME_DIR": self.runtime, **(env or {})})

    def stop(self):
        stop_compositor(self.process, self.runtime)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class Trace:
    """What one run showed, read from its protocol log."""

    def __init__(self, stderr):
        self.protocol = [line for line in stderr.splitlines() if PROTOCOL_LINE.match(line)]
        self.other = [line for line in stderr.splitlines() if not PROTOCOL_LINE.match(line)]

    def toplevel_titles(self):
        return [m.group(1).decode() for line in self.protocol
                for m in [re.search(rb"xdg_toplevel@\d+\.set_title\(\"(.*)\"\)", line)] if m]

    def mapped_toplevel(self):
        """True once a top-level surface has had a buffer attached and committed after its configure."""
        xdg_of_surface = {}
        toplevels = set()
        configured = set()
        attached = set()
        for line in self.protocol:
            if m := re.search(rb"get_xdg_surface\(new id xdg_surface@(\d+), wl_surface@(\d+)\)", line):
                xdg_of_surface[m.group(2)] = m.group(1)
            elif m := re.search(rb"xdg_surface@(\d+)\.get_toplevel\(", line):
                toplevels.add(m.group(1))
            elif m := re.search(rb"-> xdg_surface@(\d+)\.ack_configure\(", line):
                configured.add(m.group(1))
            elif m := re.search(rb"-> wl_surface@(\d+)\.attach\(wl_buffer@", line):
                attached.add(m.group(1))
            elif m := re.search(rb"-> wl_surface@(\d+)\.commit\(\)", line):
                xdg = xdg_of_surface.get(m.group(1))
                if xdg in toplevels and xdg in configured and m.group(1) in attached:
                    return True
        return False

    def unexpected_stderr(self):
        return [line for line in self.other if not SEAT_NOISE.match(line)]


class WaylandTestCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not PROGRAM:
            raise unittest.SkipTest("QOR_DIALOGS is not set; run through meson test")
        if shutil.which("weston") is None:
            raise unittest.SkipTest("weston is not installed")
        cls.weston = Weston()

    @classmethod
    def tearDownClass(cls):
        cls.weston.stop()

    def run_dialog(self, *args, stdin=b"", timeout=LIMIT, env=None, cwd=None):
        """(status, stdout, Trace) of one run that must end by itself; stdin is bytes or a file."""
        data = stdin if isinstance(stdin, bytes) else None
        process = subprocess.run([PROGRAM] + list(args), input=data, stdin=None if data is not None else stdin,
                                 capture_output=True, timeout=timeout, env=self.weston.environment(env), cwd=cwd)
        return process.returncode, process.stdout, Trace(process.stderr)

    def assertTimesOutMapped(self, *args, title=None, **kwargs):
        """The dialog maps and its timeout ends it. A timeout that comes before the window is drawn leaves
        nothing to see: the run is made again with twice the time, so that a slow machine gets the time it
        needs."""
        timeout = 1
        while True:
            status, out, trace = self.run_dialog("--timeout", str(timeout), *args, **kwargs)
            self.assertEqual((status, out), (5, b""))
            if trace.mapped_toplevel():
                break
            timeout *= 2
            self.assertLessEqual(timeout, LIMIT, "no top-level surface was mapped")
        if title is not None:
            self.assertIn(title, trace.toplevel_titles())
        self.assertEqual(trace.unexpected_stderr(), [])
