#!/usr/bin/python3
"""The dialogs under real window managers that prevent focus stealing, as a person at a desktop meets them.

A person typing in another window when a dialog appears must not answer it; a dialog started from a launcher
the person has since left must appear where they are, in front, with the keyboard; every dialog is listed in
the task bar and is wide enough for the window manager to show its whole title. A key a script presses right
after the dialog maps, with nobody typing, still acts at once.

Each case runs on a private X server with the window manager on it and a private session bus. Whatever the
window manager decides is read from what it announces (_NET_ACTIVE_WINDOW, _NET_CLIENT_LIST_STACKING,
_NET_WM_DESKTOP), and what the program told the launcher from the messages on the root window.
"""

import os
import shutil
import subprocess
import tempfile
import queue
import threading
import unittest

from Xlib import X, XK, Xatom, display, protocol
from Xlib.ext import xtest

from pixels import Screen
from session import SessionBus, XServer, process_tree, wait_for
from xsession import PROGRAM, Run, main

TYPIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "typist.py")

WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "xfwm4": ["xfwm4", "--compositor=off", "--sm-client-disable"],
}
# xfwm4 lets new windows take the focus unless told not to; openbox always weighs it.
XFWM4_SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfwm4" version="1.0">
  <property name="general" type="empty">
    <property name="prevent_focus_stealing" type="bool" value="true"/>
  </property>
</channel>
"""
# A launch that the person has long moved on from, in the display's milliseconds.
LONG_AGO_MS = 60000


class Lines:
    """The lines a helper prints, read as they come."""

    def __init__(self, stream):
        self.queue = queue.Queue()
        self.lines = []
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            self.queue.put(line.decode().strip())

    def all(self):
        while not self.queue.empty():
            self.lines.append(self.queue.get())
        return self.lines

    def count(self, prefix):
        return sum(1 for line in self.all() if line.startswith(prefix))


class Desktop:
    """A private X server with a window manager managing it, and a connection of the test's own that sees what
    is sent to the root window."""

    def __init__(self, manager):
        self.manager = manager
        self.home = tempfile.mkdtemp(prefix="qor-e2e-desktop-")
        settings = os.path.join(self.home, "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(settings)
        with open(os.path.join(settings, "xfwm4.xml"), "w") as channel:
            channel.write(XFWM4_SETTINGS)
        self.server = XServer()
        self.x = self.server.x
        self.root = self.server.root
        # The bus starts the settings service that xfwm4 reads, with the settings above.
        saved = os.environ.get("XDG_CONFIG_HOME")
        os.environ["XDG_CONFIG_HOME"] = self.home
        try:
            self.bus = SessionBus()
        finally:
            if saved is None:
                del os.environ["XDG_CONFIG_HOME"]
            else:
                os.environ["XDG_CONFIG_HOME"] = saved
        # No accessibility services: nothing here reads them, and they would outlive a test that is killed.
        environment = dict(os.environ, DISPLAY=self.server.name, DBUS_SESSION_BUS_ADDRESS=self.bus.address,
                           XDG_CONFIG_HOME=self.home, NO_AT_BRIDGE="1")
        self.environment = environment
        self.wm = subprocess.Popen(WINDOW_MANAGERS[manager], env=environment, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.helpers = []
        self.watcher = display.Display(self.server.name)
        self.watcher_root = self.watcher.screen().root
        self.watcher_root.change_attributes(event_mask=X.PropertyChangeMask | X.SubstructureNotifyMask)
        self.watcher.sync()
        self.startup_messages = []
        self.pongs = []
        self._pieces = {}
        try:
            wait_for(self.manager_ready, f"{manager} managing the screen")
            self.wait_for_event_loop()
        except AssertionError:
            self.stop()
            raise

    def stop(self):
        for helper in self.helpers:
            helper.kill()
            helper.wait()
        # Killed, not asked: a loaded machine has seen xfwm4 take more than a minute over a termination request.
        self.wm.kill()
        self.wm.wait()
        self.watcher.close()
        self.bus.stop()
        self.server.stop()
        shutil.rmtree(self.home, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def atom(self, name):
        return self.x.intern_atom(name)

    def root_value(self, name, kind=Xatom.CARDINAL):
        prop = self.root.get_full_property(self.atom(name), kind)
        return list(prop.value) if prop is not None else None

    def manager_ready(self):
        """The window manager announces itself on the root window as it takes over the screen, then its
        workspaces and the work area they leave."""
        check = self.root_value("_NET_SUPPORTING_WM_CHECK", Xatom.WINDOW)
        if not check or self.current_desktop() is None or not self.root_value("_NET_WORKAREA"):
            return False
        own = self.x.create_resource_object("window", check[0])
        try:
            mark = own.get_full_property(self.atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW)
        except Exception:  # announced before the window exists
            return False
        return mark is not None and list(mark.value) == check

    def wait_for_event_loop(self):
        """A window manager announces itself before it takes in the windows already there, and frames a window
        mapped in between as one it found, shown on top but never given the keyboard (xfwm4, now and then, on a
        loaded machine). Its answer to a request sent now shows that its event loop runs, where every window
        mapped after it is a new one: a window of the test's own, never shown, asks for the frame it would get."""
        probe = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        request = protocol.event.ClientMessage(window=probe, client_type=self.atom("_NET_REQUEST_FRAME_EXTENTS"),
                                               data=(32, [0, 0, 0, 0, 0]))

        def answered():
            if self.property_of(probe, "_NET_FRAME_EXTENTS", Xatom.CARDINAL) is not None:
                return True
            # Asked again until answered: openbox, just started, lets a request go now and then.
            self.root.send_event(request, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
            self.x.sync()
            return False
        try:
            wait_for(answered, f"{self.manager} answering a request", interval=0.25)
        finally:
            probe.destroy()
            self.x.sync()

    # What the window manager announces

    def active(self):
        value = self.root_value("_NET_ACTIVE_WINDOW", Xatom.WINDOW)
        return value[0] if value else None

    def current_desktop(self):
        return (self.root_value("_NET_CURRENT_DESKTOP") or [None])[0]

    def windows_of(self, process):
        """The managed windows of the process or of a process below it, oldest first."""
        pids = set(process_tree(process.pid))
        found = []
        for window_id in self.root_value("_NET_CLIENT_LIST", Xatom.WINDOW) or []:
            window = self.x.create_resource_object("window", window_id)
            try:
                pid = window.get_full_property(self.atom("_NET_WM_PID"), Xatom.CARDINAL)
            except Exception:  # gone while we look
                continue
            if pid is not None and pid.value[0] in pids:
                found.append(window)
        return found

    def managed_window(self, process):
        def managed():
            windows = self.windows_of(process)
            if windows:
                return windows[-1]
            if process.poll() is not None:
                raise AssertionError(f"the program ended with {process.returncode} before its window was managed")
            return None
        return wait_for(managed, "the window managed")

    def viewable(self, window):
        try:
            return window.get_attributes().map_state == X.IsViewable
        except Exception:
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
        that are not frames do not count."""
        clients = self.root_value("_NET_CLIENT_LIST", Xatom.WINDOW) or []
        frames = {self.frame_of(self.x.create_resource_object("window", client)).id for client in clients}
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

    def desktop_of(self, window):
        prop = window.get_full_property(self.atom("_NET_WM_DESKTOP"), Xatom.CARDINAL)
        return prop.value[0] if prop is not None and len(prop.value) else None

    def property_of(self, window, name, kind=0):
        prop = window.get_full_property(self.atom(name), kind)
        return prop.value if prop is not None else None

    def user_time(self, window):
        """_NET_WM_USER_TIME where the window manager reads it: on a window of its own when the window names one
        and the window manager takes such a window."""
        holder = self.property_of(window, "_NET_WM_USER_TIME_WINDOW", Xatom.WINDOW)
        taken = self.atom("_NET_WM_USER_TIME_WINDOW") in (self.root_value("_NET_SUPPORTED", Xatom.ATOM) or [])
        if taken and holder is not None and len(holder):
            window = self.x.create_resource_object("window", holder[0])
        value = self.property_of(window, "_NET_WM_USER_TIME", Xatom.CARDINAL)
        return value[0] if value is not None and len(value) else None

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
                    self.startup_messages.append(pieces[:pieces.index(b"\0")].decode())
                    self._pieces.pop(event.window.id, None)
                else:
                    self._pieces[event.window.id] = pieces
            elif kind == "WM_PROTOCOLS" and event.data[1][0] == self.atom("_NET_WM_PING"):
                self.pongs.append((event.data[1][1], event.data[1][2]))
        return event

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
                   f"TIMESTAMP={launched}").encode() + b"\0"
        sender = self.watcher_root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent, override_redirect=True)
        for offset in range(0, len(message), 20):
            kind = "_NET_STARTUP_INFO_BEGIN" if offset == 0 else "_NET_STARTUP_INFO"
            event = protocol.event.ClientMessage(window=sender, client_type=self.watcher.intern_atom(kind),
                                                 data=(8, message[offset:offset + 20].ljust(20, b"\0")))
            self.watcher_root.send_event(event, event_mask=X.PropertyChangeMask)
        self.watcher.sync()

    def handled_so_far(self, window, process):
        """Waits until the program has handled every event sent to it before now: it answers a window manager's
        ping when it comes to it. True when it answered, False when it ended first."""
        stamp = len(self.pongs) + 1000
        ping = protocol.event.ClientMessage(window=window, client_type=self.atom("WM_PROTOCOLS"),
                                            data=(32, [self.atom("_NET_WM_PING"), stamp, window.id, 0, 0]))
        window.send_event(ping, event_mask=0)
        self.x.sync()

        def answered():
            self.read_root_events()
            if (stamp, window.id) in self.pongs:
                return "answered"
            return "ended" if process.poll() is not None else None
        return wait_for(answered, "the program answering a ping") == "answered"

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

    def start_editor(self, typing):
        """The window the person works in, clicked into so that the window manager makes it active."""
        helper = subprocess.Popen(["/usr/bin/python3", TYPIST, *(["--type"] if typing else [])],
                                  env=self.environment, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        self.helpers.append(helper)
        lines = Lines(helper.stdout)
        window = self.managed_window(helper)
        wait_for(lambda: self.viewable(window), "the editor shown")
        self.server.click(window, 60, 60)
        wait_for(lambda: self.active() == window.id, "the editor active")
        return helper, lines, window

    def key_after_quiet(self, name, quiet_ms):
        """A key the display takes only quiet_ms after the request, so that the keyboard is quiet before it."""
        code = self.x.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(self.x, X.KeyPress, code, time=quiet_ms)
        xtest.fake_input(self.x, X.KeyRelease, code)
        self.x.sync()


class DesktopTestCase(unittest.TestCase):
    def setUp(self):
        if not PROGRAM:
            self.skipTest("QOR_DIALOGS is not set; run through meson test")
        for manager, argv in WINDOW_MANAGERS.items():
            if shutil.which(argv[0]) is None:
                self.fail(f"{manager} is not installed (tools/packages.txt names it)")


    def run_program(self, desktop, *args, env=None):
        run = Run(desktop.server, [PROGRAM, *args], env=env)
        self.addCleanup(run.stop)
        return run

    def assertEnds(self, run, status, out=b""):
        self.assertEqual(run.finish(), (status, out, b""))


class TypingPerson(DesktopTestCase):
    def test_keys_typed_for_another_window_answer_nothing(self):
        # Return and Space among the keys: on the question and the message, either would press the default
        # button; on the entry, the text would replace the field's and Return accept it.
        cases = [(["--question", "--text", "Delete the backup?"], b""),
                 (["--info", "--text", "The backup is gone."], b""),
                 (["--entry", "--text", "Name:", "--entry-text", "kept"], b"kept\n")]
        for manager in WINDOW_MANAGERS:
            for args, answer in cases:
                with self.subTest(manager, kind=args[0]):
                    with Desktop(manager) as desktop:
                        typist, lines, _ = desktop.start_editor(typing=True)
                        wait_for(lambda: lines.count("key") > 0, "the person typing into the editor")
                        run = self.run_program(desktop, *args)
                        window = desktop.managed_window(run.process)
                        desktop.wait_in_front(window, run.process)
                        typed = lines.count("typed")
                        wait_for(lambda: lines.count("typed") >= typed + 2 * len("ls -l \n"),
                                 "the person typing on into the dialog")
                        typist.kill()
                        typist.wait()
                        self.assertTrue(desktop.handled_so_far(window, run.process),
                                        "the keys typed for the editor answered the dialog")
                        self.assertTrue(desktop.in_front(window))
                        # Once the keyboard has been quiet, the person's own key acts.
                        desktop.key_after_quiet("Return", 900)
                        self.assertEnds(run, 0, answer)

    def test_a_scripted_key_right_after_the_map_acts_at_once(self):
        # A second dialog right after a first was answered by a key: that key was for a dialog that is gone.
        for manager in WINDOW_MANAGERS:
            with self.subTest(manager):
                with Desktop(manager) as desktop:
                    for n in range(2):
                        run = self.run_program(desktop, "--question", "--text", f"Dialog {n + 1}")
                        window = desktop.managed_window(run.process)
                        desktop.wait_in_front(window, run.process)
                        desktop.server.key("Return")
                        self.assertEnds(run, 0)


class LauncherIds(DesktopTestCase):
    def startup_id(self, desktop, launched):
        return f"launcher-{os.getpid()}-{launched}_TIME{launched}"

    def leader_startup_id(self, desktop, window):
        leader = desktop.property_of(window, "WM_CLIENT_LEADER", Xatom.WINDOW)
        holders = [window] + ([desktop.x.create_resource_object("window", leader[0])] if leader else [])
        return [desktop.property_of(holder, "_NET_STARTUP_ID") for holder in holders]

    def test_a_spent_launcher_id_neither_hides_nor_misplaces_the_dialog(self):
        for manager in WINDOW_MANAGERS:
            for moved in (False, True):
                with self.subTest(manager, workspace_changed=moved):
                    with Desktop(manager) as desktop:
                        launched = (desktop.server_time() - LONG_AGO_MS) & 0xFFFFFFFF
                        startup_id = self.startup_id(desktop, launched)
                        desktop.announce_launch(startup_id, launched, desktop=0)
                        # Since the launch, the person has clicked into another window, or gone to workspace 2.
                        if moved:
                            desktop.switch_desktop(1)
                        else:
                            desktop.start_editor(typing=False)
                        started = desktop.server_time()
                        run = self.run_program(desktop, "--info", "--text", "Done.",
                                               env={"DESKTOP_STARTUP_ID": startup_id})
                        window = desktop.managed_window(run.process)
                        desktop.wait_in_front(window, run.process)
                        self.assertEqual(desktop.desktop_of(window), desktop.current_desktop())
                        self.assertEqual(self.leader_startup_id(desktop, window), [None, None])
                        # Stamped as a window that appears now, not as of the launch.
                        self.assertLess((desktop.user_time(window) - started) & 0xFFFFFFFF, LONG_AGO_MS)
                        desktop.read_root_events()
                        self.assertIn(f'remove: ID="{startup_id}"', desktop.startup_messages)
                        # NOTE: a display started moments ago counts its keyboard as used when it started, which makes
                        # a window with the focus look typed into: the key comes once that moment is well past.
                        desktop.key_after_quiet("Escape", 900)
                        self.assertEnds(run, 1)

    def test_a_fresh_launcher_id_is_joined(self):
        for manager in WINDOW_MANAGERS:
            with self.subTest(manager):
                with Desktop(manager) as desktop:
                    # Later than the display's time now: the start cannot be spent by the time the dialog looks.
                    launched = (desktop.server_time() + LONG_AGO_MS) & 0xFFFFFFFF
                    startup_id = self.startup_id(desktop, launched)
                    desktop.announce_launch(startup_id, launched, desktop=0)
                    run = self.run_program(desktop, "--info", "--text", "Done.", env={"DESKTOP_STARTUP_ID": startup_id})
                    window = desktop.managed_window(run.process)
                    self.assertEqual(self.leader_startup_id(desktop, window)[1], startup_id.encode())
                    desktop.server.close(window)
                    self.assertEnds(run, 1)


class TaskBarAndTitle(DesktopTestCase):
    KINDS = [["--info"], ["--warning"], ["--error"], ["--question"], ["--entry"], ["--scale"], ["--progress"],
             ["--list", "--column", "Name", "one"], ["--file-selection"]]

    def test_every_kind_is_in_the_task_bar(self):
        with Desktop("openbox") as desktop:
            for args in self.KINDS:
                with self.subTest(args[0]):
                    run = self.run_program(desktop, *args)
                    window = desktop.managed_window(run.process)
                    desktop.wait_in_front(window, run.process)
                    states = [desktop.x.get_atom_name(atom)
                              for atom in desktop.property_of(window, "_NET_WM_STATE", Xatom.ATOM) or []]
                    self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", states)
                    desktop.server.close(window)
                    self.assertEnds(run, 1)

    def title_bar(self, desktop, window):
        """The pixels of the window manager's title bar over the window, row by row."""
        frame = window
        while frame.query_tree().parent.id != desktop.root.id:
            frame = frame.query_tree().parent
        _, frame_y, _, _ = desktop.server.geometry(frame)
        _, window_y, _, _ = desktop.server.geometry(window)
        width, _, data = Screen(desktop.server).settled_capture(frame, client=window)
        return width, [data[row * width * 4:(row + 1) * width * 4] for row in range(window_y - frame_y)]

    def shown_title_bar(self, desktop, *args):
        run = self.run_program(desktop, "--info", "--text", "x", *args)
        window = desktop.managed_window(run.process)
        desktop.wait_in_front(window, run.process)
        bar = self.title_bar(desktop, window)
        desktop.server.close(window)
        self.assertEnds(run, 1)
        return bar

    def test_the_window_manager_shows_the_whole_title(self):
        # The title as the window manager draws it on a wide window, found whole on the narrow dialog's title bar.
        for manager in WINDOW_MANAGERS:
            for title in ("Information", "Предупреждение"):
                with self.subTest(manager, title=title):
                    with Desktop(manager) as desktop:
                        wide_width, wide = self.shown_title_bar(desktop, "--title", title, "--width", "600")
                        _, blank = self.shown_title_bar(desktop, "--title", " ", "--width", "600")
                        columns = [x for x in range(wide_width) if any(w[x * 4:x * 4 + 4] != b[x * 4:x * 4 + 4]
                                                                for w, b in zip(wide, blank))]
                        self.assertTrue(columns, "no title drawn on the wide window")
                        text = [row[columns[0] * 4:(columns[-1] + 1) * 4] for row in wide]
                        width, narrow = self.shown_title_bar(desktop, "--title", title)
                        self.assertLess(width, wide_width)
                        found = any(all(row[x * 4:x * 4 + len(text[0])] == line for row, line in zip(narrow, text))
                                    for x in range(width - len(text[0]) // 4 + 1))
                        self.assertTrue(found, f"the title is cut short on a dialog {width} pixels wide")


if __name__ == "__main__":
    main()
