"""What the desktop tests see of a desktop and do on it, on the servers, window managers and compositors of
session.py and wayland_session.py: the windows, workspaces and launches a window manager announces, what the
root window is sent, a person's window and keys."""

import contextlib
import os
import queue
import subprocess
import threading
import unittest

from Xlib import X, XK, Xatom, display, protocol
from Xlib.ext import xtest

from session import WindowManager, XServer, wait_for
from xsession import PROGRAM, Run

TYPIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "typist.py")

MANAGERS = ["openbox", "xfwm4", "icewm", "fluxbox", "i3"]
# The program holds keys back until the keyboard has been quiet this long.
QUIET_MS = 700


class Lines:
    """The lines a helper prints, read as they come."""

    def __init__(self, stream):
        self.queue = queue.Queue()
        self.lines = []
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            self.queue.put(line.decode(errors="replace").strip())

    def all(self):
        while not self.queue.empty():
            self.lines.append(self.queue.get())
        return self.lines

    def count(self, prefix):
        return sum(1 for line in self.all() if line.startswith(prefix))


class Desktop:
    """What a test sees of an X server (with a window manager on it, or none) and does on it: a connection of
    its own that sees what is sent to the root window, and the windows, workspaces and launches the window
    manager announces."""

    def __init__(self, server, manager=None):
        self.server = server
        self.manager = manager
        self.x = server.x
        self.root = server.root
        self.helpers = []
        self.watcher = display.Display(server.name)
        self.watcher_root = self.watcher.screen().root
        self.watcher_root.change_attributes(event_mask=X.PropertyChangeMask | X.SubstructureNotifyMask)
        self.watcher.sync()
        self.startup_messages = []
        self._pieces = {}

    def stop(self):
        for helper in self.helpers:
            helper.kill()
            helper.wait()
        self.watcher.close()

    def variables(self):
        return self.manager.variables() if self.manager is not None else {}

    def atom(self, name):
        return self.x.intern_atom(name)

    def root_value(self, name, kind=Xatom.CARDINAL):
        prop = self.root.get_full_property(self.atom(name), kind)
        return list(prop.value) if prop is not None else None

    def property_of(self, window, name, kind=0):
        prop = window.get_full_property(self.atom(name), kind)
        return prop.value if prop is not None else None

    # What the window manager announces

    def active(self):
        value = self.root_value("_NET_ACTIVE_WINDOW", Xatom.WINDOW)
        return value[0] if value else None

    def current_desktop(self):
        return (self.root_value("_NET_CURRENT_DESKTOP") or [None])[0]

    def desktop_of(self, window):
        value = self.property_of(window, "_NET_WM_DESKTOP", Xatom.CARDINAL)
        return value[0] if value is not None and len(value) else None

    def states(self, window):
        return {self.x.get_atom_name(atom) for atom in self.property_of(window, "_NET_WM_STATE", Xatom.ATOM) or []}

    def viewable(self, window):
        try:
            return window.get_attributes().map_state == X.IsViewable
        except Exception:  # gone while we look
            return False

    def frame_of(self, window):
        while True:
            parent = window.query_tree().parent
            if parent.id == self.root.id:
                return window
            window = parent

    def on_top(self, window):
        """Above every other window shown, in the stacking order of the X server itself (which, unlike
        _NET_CLIENT_LIST_STACKING, every window manager keeps at once); windows of the window manager's own
        that are not frames do not count, nor docks, which stay above every window."""
        clients = [self.x.create_resource_object("window", client)
                   for client in self.root_value("_NET_CLIENT_LIST", Xatom.WINDOW) or []]
        dock = self.atom("_NET_WM_WINDOW_TYPE_DOCK")
        frames = {self.frame_of(client).id for client in clients
                  if dock not in (self.property_of(client, "_NET_WM_WINDOW_TYPE", Xatom.ATOM) or [])}
        shown = [child.id for child in self.root.query_tree().children
                 if child.id in frames and self.viewable(child)]
        return bool(shown) and shown[-1] == self.frame_of(window).id

    def in_front(self, window):
        """Shown on the current workspace, on top of the others, active and with the keyboard. The keyboard is
        asked of the server: openbox goes on naming a destroyed window active for a moment, and the next
        program's first window may get the same id."""
        try:
            return (self.viewable(window) and self.active() == window.id and self.server.has_focus(window)
                    and self.on_top(window))
        except Exception:  # gone while we look
            return False

    def wait_in_front(self, window, process):
        def front():
            if process.poll() is not None:
                raise AssertionError(f"the program ended with {process.returncode}")
            return self.in_front(window)

        def seen():
            try:
                active = self.active()
                return (f"the dialog in front with the keyboard: viewable {self.viewable(window)}, active window "
                        f"{active if active is None else hex(active)} against {window.id:#x}, keyboard "
                        f"{self.server.has_focus(window)}, on top {self.on_top(window)}")
            except Exception as error:  # gone while we look
                return f"the dialog in front with the keyboard ({error!r} on looking)"
        wait_for(front, seen)

    def user_time(self, window):
        """_NET_WM_USER_TIME where the window manager reads it: on a window of its own when the window names one
        and the window manager takes such a window."""
        holder = self.property_of(window, "_NET_WM_USER_TIME_WINDOW", Xatom.WINDOW)
        taken = self.atom("_NET_WM_USER_TIME_WINDOW") in (self.root_value("_NET_SUPPORTED", Xatom.ATOM) or [])
        if taken and holder is not None and len(holder):
            window = self.x.create_resource_object("window", holder[0])
        value = self.property_of(window, "_NET_WM_USER_TIME", Xatom.CARDINAL)
        return value[0] if value is not None and len(value) else None

    def leader_startup_id(self, window):
        """_NET_STARTUP_ID of the window and of its group's leader."""
        leader = self.property_of(window, "WM_CLIENT_LEADER", Xatom.WINDOW)
        holders = [window] + ([self.x.create_resource_object("window", leader[0])] if leader else [])
        return [self.property_of(holder, "_NET_STARTUP_ID") for holder in holders]

    # What the root window is sent

    def read_root_events(self):
        while self.watcher.pending_events():
            self._take(self.watcher.next_event())

    def _take(self, event):
        if event.type == X.ClientMessage:
            kind = self.watcher.get_atom_name(event.client_type)
            if kind in ("_NET_STARTUP_INFO_BEGIN", "_NET_STARTUP_INFO"):
                pieces = b"" if kind == "_NET_STARTUP_INFO_BEGIN" else self._pieces.get(event.window.id, b"")
                pieces += bytes(event.data[1])
                if b"\0" in pieces:
                    self.startup_messages.append(pieces[:pieces.index(b"\0")].decode(errors="surrogateescape"))
                    self._pieces.pop(event.window.id, None)
                else:
                    self._pieces[event.window.id] = pieces
        return event

    def told(self, message):
        """Once the launcher has been sent the message."""
        def sent():
            self.read_root_events()
            return message in self.startup_messages
        wait_for(sent, f"the launcher told {message!r}")

    def server_time(self):
        """The display's time now: that of a property change."""
        marker = self.watcher.intern_atom("QOR_TEST_TIME")
        self.watcher_root.change_property(marker, Xatom.CARDINAL, 32, [0])
        self.watcher.sync()
        while True:
            event = self._take(self.watcher.next_event())
            if event.type == X.PropertyNotify and event.atom == marker:
                return event.time

    def announce_launch(self, startup_id, launched, desktop):
        """What a launcher sends when it starts a program: the start of a startup sequence."""
        message = (f"new: ID={startup_id} NAME=Script SCREEN=0 DESKTOP={desktop} "
                   f"TIMESTAMP={launched}").encode(errors="surrogateescape") + b"\0"
        sender = self.watcher_root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent, override_redirect=True)
        for offset in range(0, len(message), 20):
            kind = "_NET_STARTUP_INFO_BEGIN" if offset == 0 else "_NET_STARTUP_INFO"
            event = protocol.event.ClientMessage(window=sender, client_type=self.watcher.intern_atom(kind),
                                                 data=(8, message[offset:offset + 20].ljust(20, b"\0")))
            self.watcher_root.send_event(event, event_mask=X.PropertyChangeMask)
        self.watcher.sync()

    # What a person does

    def switch_desktop(self, number):
        event = protocol.event.ClientMessage(window=self.root, client_type=self.atom("_NET_CURRENT_DESKTOP"),
                                             data=(32, [number, X.CurrentTime, 0, 0, 0]))

        def switched():
            if self.current_desktop() == number:
                return True
            # Asked again until it is done: a window manager that has only just started may not act on the
            # first request (openbox, now and then, on a loaded machine).
            self.root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
            self.x.sync()
            return False
        wait_for(switched, f"workspace {number + 1} shown", interval=0.25)

    def start_typist(self, typing, place=None):
        """The window the person works in (typist.py), clicked into so that the window manager makes it active;
        (process, its lines, window). `place` (x, y) is where it opens."""
        argv = ["/usr/bin/python3", TYPIST, *(["--type"] if typing else [])]
        if place is not None:
            argv += ["--at", f"{place[0]},{place[1]}"]
        helper = subprocess.Popen(argv, env=self.server_environment(), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE)
        self.helpers.append(helper)
        lines = Lines(helper.stdout)
        window = self.server.wait_window(helper)
        self.server.click(window, 60, 60)
        if self.manager is not None:
            wait_for(lambda: self.active() == window.id, "the editor active")
        return helper, lines, window

    def server_environment(self):
        return dict(os.environ, DISPLAY=self.server.name, **self.variables())

    def key_after_quiet(self, name, quiet_ms=QUIET_MS + 200):
        """A key the display takes only quiet_ms after the request, so that the keyboard is quiet before it."""
        self.raw_key(name, delay_ms=quiet_ms)

    def raw_key(self, name, delay_ms=0):
        """A key as the person presses it, at once (or delay_ms later), whatever the test gave before."""
        code = self.x.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(self.x, X.KeyPress, code, time=delay_ms)
        xtest.fake_input(self.x, X.KeyRelease, code)
        self.x.sync()


class DesktopTestCase(unittest.TestCase):
    def setUp(self):
        if not PROGRAM:
            self.skipTest("QOR_DIALOGS is not set; run through meson test")

    @contextlib.contextmanager
    def desktop(self, manager=None, server_class=XServer, files=None):
        """A private X server with the window manager named managing it (none for None)."""
        with server_class() as server:
            with contextlib.ExitStack() as stack:
                wm = stack.enter_context(WindowManager(server, manager, files)) if manager else None
                desktop = Desktop(server, wm)
                stack.callback(desktop.stop)
                yield desktop

    def run_program(self, desktop, *args, env=None):
        run = Run(desktop.server, [PROGRAM, *args], env={**desktop.variables(), **(env or {})})
        self.addCleanup(run.stop)
        return run

    def assertEnds(self, run, status, out=b""):
        self.assertEqual(run.finish(), (status, out, b""))
