"""A private X server and session bus, and the environment a program is run with on them.

The end-to-end tests, the benchmarks and the tools all start their display here, run the program with
the same environment, and find a dialog's window the same way: by the _NET_WM_PID of the process they
started or of any process below it, so that a dialog started by a shell is found through the shell.
As a command it is tools/virtual-session:

    session.py COMMAND [ARGS...]     runs COMMAND on a private display with a private bus, stops both after
"""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, Xatom, display, protocol
from Xlib.ext import randr, xtest

# How long any wait may take: generous, because it is only ever reached when something is wrong (a state
# that never comes). A loaded machine or a sanitizer build makes a state come later, never not at all.
LIMIT = 60.0
# A dialog holds back the keys (and shows its buttons insensitive) when the keyboard was used shortly before it
# appeared, whichever window had it: a person typing for another window. The first input a test gives a program
# comes at least this long after the keyboard's last use, as a person's would after reading the dialog (the
# program's quiet time, 700 ms, and some more).
FIRST_INPUT_QUIET_MS = 800


def wait_for(condition, what, timeout=LIMIT, interval=0.02):
    """The first true value of condition(), polled; fails the test with "never WHAT" once the limit is
    reached (`what` may be a function, for a text that says what was last seen). The one way tests
    wait: for something they can observe, never for a stretch of time."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"never {what() if callable(what) else what} (waited {timeout:g} s)")
        time.sleep(interval)


def session_environment(display_name, bus=None, wayland=False, base=None):
    """What every client of a private display gets: that display, its bus, and not the other kind of
    display, so that nothing reaches the user's own desktop instead; on top of `base` (os.environ unless
    given)."""
    environment = dict(os.environ if base is None else base)
    if wayland:
        environment.pop("DISPLAY", None)
        environment["WAYLAND_DISPLAY"] = display_name
    else:
        environment.pop("WAYLAND_DISPLAY", None)
        environment["DISPLAY"] = display_name
    if bus is not None:
        environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address
    return environment


def run_environment(display_name, bus=None, wayland=False, env=None, unset=()):
    """The environment of one run of a GTK program on a private display: GDK held to that display's
    backend and the accessibility bridge off (unset NO_AT_BRIDGE to have it). The names in `unset` are
    removed before `env` is applied, so that `env` may give one of them a value of its own."""
    environment = session_environment(display_name, bus, wayland)
    environment["GDK_BACKEND"] = "wayland" if wayland else "x11"
    environment["NO_AT_BRIDGE"] = "1"
    for name in unset:
        environment.pop(name, None)
    environment.update(env or {})
    return environment


class SessionBus:
    """A private D-Bus session bus, stopped by its process id. Without any bus, the first GTK program on
    a display has D-Bus autolaunch one, with the accessibility services, and they outlive the run."""

    def __init__(self, env=None):
        """`env` is the environment of the bus and of the services it starts (os.environ unless given)."""
        started = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True, env=env)
        if started.returncode != 0:
            raise RuntimeError(f"dbus-daemon did not start: {started.stderr.strip()}")
        address, pid = started.stdout.split()
        self.address = address
        self.pid = int(pid)

    def stop(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def process_tree(pid):
    """pid and every process below it, so that a program started by a shell is found through the shell."""
    found = [pid]
    for task in _listing(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/children") as listing:
                children = [int(child) for child in listing.read().split()]
        except OSError:
            continue
        for child in children:
            found.extend(process_tree(child))
    return found


def alive(pid):
    """Whether the process runs still: there, and not a zombie waiting for a parent that is not the test."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def _listing(path):
    try:
        return os.listdir(path)
    except OSError:
        return []


def display_numbers():
    """The display numbers the private servers may take: those of QOR_TEST_DISPLAYS ("FIRST-LAST"), which
    keeps the tests inside a range on a shared machine, starting at a point of its own for each process so
    that runs side by side seldom meet; None where it is not set, and a server takes the first one free."""
    given = os.environ.get("QOR_TEST_DISPLAYS", "")
    if not given:
        return None
    try:
        first, last = (int(part) for part in given.split("-"))
    except ValueError:
        raise RuntimeError(f"QOR_TEST_DISPLAYS={given!r} is not a range FIRST-LAST") from None
    if not 0 <= first <= last:
        raise RuntimeError(f"QOR_TEST_DISPLAYS={given!r} is not a range FIRST-LAST")
    numbers = list(range(first, last + 1))
    start = os.getpid() % len(numbers)
    return numbers[start:] + numbers[:start]


def note_display(number, pid):
    """Tells tools/run-tests, through QOR_TEST_DISPLAY_LOG, which display a server of the run served, so
    that it can say afterwards whether its socket or lock file was left behind."""
    log = os.environ.get("QOR_TEST_DISPLAY_LOG")
    if log:
        with open(log, "a") as file:
            file.write(f"{number} {pid} {process_start(pid)}\n")


def process_start(pid):
    """When the process started, in clock ticks since boot: with the pid, it names the process even once
    the pid has gone to another."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return int(stat.read().rsplit(")", 1)[1].split()[19])
    except (OSError, IndexError, ValueError):
        return 0


class XServer:
    """A private Xvfb without a window manager, stopped by its process id; with what a person does on it."""

    def __init__(self, width=1280, height=1024, timeout=LIMIT, arguments=(), connect=True):
        """`arguments` go to the server as well; without `connect` the test makes no connection of its own
        (to a server that would refuse it)."""
        numbers = display_numbers()
        for number in numbers or [None]:
            if number is not None and os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            started = self._start(number, width, height, timeout, arguments)
            if started is not None:
                self.name = started
                break
        else:
            raise RuntimeError(f"no free display in QOR_TEST_DISPLAYS={os.environ['QOR_TEST_DISPLAYS']}")
        note_display(self.name.lstrip(":"), self.process.pid)
        self.x = None
        if not connect:
            return
        self.x = display.Display(self.name)
        self.root = self.x.screen().root
        self.atom_pid = self.x.intern_atom("_NET_WM_PID")
        self.atom_protocols = self.x.intern_atom("WM_PROTOCOLS")
        self.atom_delete = self.x.intern_atom("WM_DELETE_WINDOW")
        self.atom_ping = self.x.intern_atom("_NET_WM_PING")
        self.pings = 0
        self.last_key = 0.0
        self.input_pid = None

    def _command(self, displayfd, width, height):
        return ["Xvfb", "-displayfd", str(displayfd), "-screen", "0", f"{width}x{height}x24"]

    def _start(self, number, width, height, timeout, arguments):
        """The display's name once the server accepts clients on it; None when the number given was taken
        first by another server. With no number the server takes the first one free."""
        read_end, write_end = os.pipe()
        command = self._command(write_end, width, height)
        # -noreset: the server keeps its state when its last client goes, as between two test cases.
        self.process = subprocess.Popen(
            [command[0], *([f":{number}"] if number is not None else []), *command[1:], "-nolisten", "tcp",
             "-noreset", *arguments],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        try:
            return ":" + self._display_number(read_end, timeout)
        except RuntimeError:
            # A server that ended at once found the number taken; one that did not start in time is a fault.
            taken = number is not None and self.process.poll() is not None
            self.process.kill()
            self.process.wait()
            if not taken:
                raise
            return None
        finally:
            os.close(read_end)

    @staticmethod
    def _display_number(reader, timeout):
        """The number Xvfb writes once it accepts clients; it writes nothing if it cannot start."""
        number = b""
        deadline = time.monotonic() + timeout
        while not number.endswith(b"\n"):
            if not select.select([reader], [], [], max(0.0, deadline - time.monotonic()))[0]:
                raise RuntimeError("Xvfb did not start in time")
            chunk = os.read(reader, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        return number.decode().strip()

    def stop(self):
        try:
            if self.x is not None:
                self.x.close()
        except Exception:  # the server is gone already: Ctrl+C reaches it along with everything else
            pass
        self.process.terminate()
        try:
            self.process.wait(timeout=LIMIT)
        except subprocess.TimeoutExpired:  # a server that does not go when asked is not the test's concern
            self.process.kill()
            self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    # Windows

    def windows_of(self, pid):
        """Viewable top-level windows of pid or of a process below it, bottom to top; under a window manager
        (which puts its frames where the windows were) the windows it manages, the newest last."""
        pids = set(process_tree(pid))
        found = []
        managed = self.root.get_full_property(self.x.intern_atom("_NET_CLIENT_LIST"), Xatom.WINDOW)
        if managed is not None:
            candidates = [self.x.create_resource_object("window", window) for window in managed.value]
        else:
            candidates = self.root.query_tree().children
        for window in candidates:
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                prop = window.get_full_property(self.atom_pid, Xatom.CARDINAL)
            except Exception:  # the window may vanish while we look at it
                continue
            if prop is not None and len(prop.value) and prop.value[0] in pids:
                found.append(window)
        return found

    def wait_window(self, process, timeout=LIMIT, count=1):
        """The topmost viewable window of the process (a Popen) or of a process below it, once at least
        `count` of them are mapped. Fails when the process ends first."""
        def mapped():
            windows = self.windows_of(process.pid)
            if len(windows) >= count:
                return windows[-1]
            if process.poll() is not None:
                raise AssertionError(f"the program ended with {process.returncode} before its window mapped")
            return None
        return wait_for(mapped, "a window mapped", timeout)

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

    def screenshot(self, window, path):
        """A PNG of the window (the whole screen for None), taken by ImageMagick's import."""
        target = "root" if window is None else str(window.id)
        subprocess.run(["import", "-window", target, path], check=True, env=session_environment(self.name))

    def has_focus(self, window):
        """Whether the keyboard focus is on the window or inside it, as the server sees it."""
        focus = self.x.get_input_focus().focus
        if isinstance(focus, int):  # None or PointerRoot
            return False
        while focus.id not in (window.id, self.root.id):
            focus = focus.query_tree().parent
        return focus.id == window.id

    def focus(self, window):
        """Gives the window the keyboard. The server queues the FocusIn before any key sent after it, so
        the program handles the focus first: there is nothing more to wait for."""
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.x.sync()
        wait_for(lambda: self.has_focus(window), "the window had the keyboard focus")

    def handled(self, window, process=None):
        """Waits until the program has handled every event sent to the window before: keys, clicks, close
        requests. GTK answers a window manager's ping when it meets the ping among its events, which it
        takes one at a time in the order the server sent them. What the program then does in the
        background (a folder loaded, a redraw) is not covered. Fails when the process (a Popen) ends first."""
        self.pings += 1
        watcher = display.Display(self.name)
        try:
            # The answer goes to the root window, for the window manager.
            watcher.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
            watcher.sync()
            ping = protocol.event.ClientMessage(
                window=window, client_type=self.atom_protocols,
                data=(32, [self.atom_ping, self.pings, window.id, 0, 0]))
            window.send_event(ping, event_mask=0)
            self.x.sync()

            def answered():
                while watcher.pending_events():
                    event = watcher.next_event()
                    if (event.type == X.ClientMessage and event.client_type == self.atom_protocols
                            and list(event.data[1][:2]) == [self.atom_ping, self.pings]):
                        return True
                if process is not None and process.poll() is not None:
                    raise AssertionError(f"the program ended with {process.returncode} before it handled its input")
                return False
            wait_for(answered, "the program answered a ping")
        finally:
            watcher.close()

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

    def first_input_delay(self):
        """The delay (XTEST's, in milliseconds, for the first event of an input) that brings the input to a
        program that has had none from the test yet only once the keyboard has been quiet, as
        FIRST_INPUT_QUIET_MS says; 0 for a program that has. The server itself holds the input back, so that its
        own time says so however loaded the machine is; the program is the one whose window has the keyboard."""
        focus = self.x.get_input_focus().focus
        pid = None
        if not isinstance(focus, int):
            try:
                prop = focus.get_full_property(self.atom_pid, Xatom.CARDINAL)
                pid = prop.value[0] if prop is not None and len(prop.value) else None
            except Exception:  # gone while we look
                pass
        if pid is not None and pid == self.input_pid:
            return 0
        self.input_pid = pid
        return max(0, round(FIRST_INPUT_QUIET_MS - (time.monotonic() - self.last_key) * 1000))

    def key(self, combo):
        """A key or a chord such as 'Return', 'alt+y', 'shift+Tab', 'ctrl+l'. Keys need no time between
        them: the server delivers them in order and GTK handles them in order, so what a key needs to have
        happened first is a state to wait for (`handled`, a window, what the window shows)."""
        aliases = {"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L"}
        names = [aliases.get(part, part) for part in combo.split("+")]
        codes = [self._keycode(name) for name in names]
        delay = self.first_input_delay()
        for code in codes:
            xtest.fake_input(self.x, X.KeyPress, code, time=delay)
            delay = 0
        for code in reversed(codes):
            xtest.fake_input(self.x, X.KeyRelease, code)
        self.x.sync()
        self.last_key = time.monotonic()

    def type_text(self, text):
        for char in text:
            name = {" ": "space", "/": "slash", ".": "period", "-": "minus", "_": "underscore",
                    ":": "colon", "\n": "Return"}.get(char, char)
            keysym = XK.string_to_keysym(name)
            code = self.x.keysym_to_keycode(keysym)
            shifted = code != 0 and self.x.keycode_to_keysym(code, 0) != keysym
            self.key(("shift+" if shifted else "") + name)

    def click_with(self, x, y, modifiers=()):
        """A click at (x, y) on the screen with the modifier keys held ("ctrl", "shift")."""
        codes = [self._keycode({"ctrl": "Control_L", "shift": "Shift_L"}[m]) for m in modifiers]
        xtest.fake_input(self.x, X.MotionNotify, x=x, y=y, time=self.first_input_delay())
        for code in codes:
            xtest.fake_input(self.x, X.KeyPress, code)
        xtest.fake_input(self.x, X.ButtonPress, 1)
        xtest.fake_input(self.x, X.ButtonRelease, 1)
        for code in reversed(codes):
            xtest.fake_input(self.x, X.KeyRelease, code)
        self.x.sync()
        if codes:
            self.last_key = time.monotonic()

    def click(self, window, x, y, button=1, after=0.0, times=1):
        """A press and release at (x, y) inside the window, `times` times in one go (2: a double click).
        `after` (seconds) has the server itself hold the press back that long after the input before it, so
        that the events' own times are that far apart however loaded the machine is (XTEST's delay)."""
        wx, wy, _, _ = self.geometry(window)
        xtest.fake_input(self.x, X.MotionNotify, x=wx + x, y=wy + y, time=self.first_input_delay())
        xtest.fake_input(self.x, X.ButtonPress, button, time=round(after * 1000))
        xtest.fake_input(self.x, X.ButtonRelease, button)
        for _ in range(times - 1):
            xtest.fake_input(self.x, X.ButtonPress, button)
            xtest.fake_input(self.x, X.ButtonRelease, button)
        self.x.sync()


class TwoMonitorServer(XServer):
    """A private Xorg with the dummy video driver and two monitors side by side, as a desktop with a second
    screen shows them to its programs (Xvfb shows one monitor, whatever its screens); stopped as XServer is."""

    CONFIG = """
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoAddGPU" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 65536
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual {width} {height}
    EndSubSection
EndSection
"""

    def __init__(self, width=1280, height=1024, timeout=LIMIT):
        """Each monitor width x height, the second to the right of the first."""
        self.folder = tempfile.mkdtemp(prefix="qor-xorg-")
        try:
            super().__init__(width, height, timeout)
            self._lay_out(width, height)
        except BaseException:
            shutil.rmtree(self.folder, ignore_errors=True)
            raise
        self.monitors = [(0, 0, width, height), (width, 0, width, height)]

    def _command(self, displayfd, width, height):
        config = os.path.join(self.folder, "xorg.conf")
        with open(config, "w") as out:
            out.write(self.CONFIG.format(width=2 * width, height=height))
        # The server itself, not the wrapper that lets only a console's user start it.
        server = "/usr/lib/xorg/Xorg" if os.path.exists("/usr/lib/xorg/Xorg") else "Xorg"
        return [server, "-displayfd", str(displayfd), "-config", config, "-logfile",
                os.path.join(self.folder, "xorg.log"), "-novtswitch", "-sharevts"]

    def _lay_out(self, width, height):
        """The driver starts with one output lit: the first two get a mode of the size asked, side by side."""
        root = self.root
        resources = randr.get_screen_resources(root)
        mode = next((m.id for m in resources.modes if (m.width, m.height) == (width, height)), None)
        if mode is None:
            raise RuntimeError(f"the dummy driver has no mode of {width}x{height}")
        root.xrandr_set_screen_size(2 * width, height, 2 * width * 254 // 960, height * 254 // 960)
        for index, (crtc, output) in enumerate(zip(resources.crtcs[:2], resources.outputs[:2])):
            if index > 0:
                randr.add_output_mode(self.x, output, mode)
            randr.set_crtc_config(self.x, crtc, resources.config_timestamp, index * width, 0, mode,
                                  randr.Rotate_0, [output])
        self.x.sync()

    def stop(self):
        super().stop()
        shutil.rmtree(self.folder, ignore_errors=True)


# Window managers that prevent focus stealing, as Debian installs them, with what each needs to start on a
# private display: its command line, and files in the home it is given.
XFWM4_SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfwm4" version="1.0">
  <property name="general" type="empty">
    <property name="prevent_focus_stealing" type="bool" value="true"/>
  </property>
</channel>
"""
WINDOW_MANAGERS = {
    "openbox": (["openbox", "--sm-disable"], {}),
    # xfwm4 lets new windows take the focus unless told not to, in the settings its bus service reads.
    "xfwm4": (["xfwm4", "--compositor=off", "--sm-client-disable"],
              {"config/xfce4/xfconf/xfce-perchannel-xml/xfwm4.xml": XFWM4_SETTINGS}),
    "icewm": (["icewm"], {}),
    # No wallpaper: its setter, not finding one, would show its complaint in a window of its own.
    "fluxbox": (["fluxbox"], {".fluxbox/init": "session.configVersion: 13\nsession.styleOverlay: ~/.fluxbox/overlay\n",
                              ".fluxbox/overlay": "background: none\n"}),
    # A tiling window manager; its dialogs float. No bar: nothing here reads it.
    "i3": (["i3", "-c", "{home}/i3-config"], {"i3-config": "# i3 config file (v4)\nfont pango:DejaVu Sans 10\n"}),
}

ANSWERING_FRAME_REQUESTS = {"openbox", "xfwm4", "icewm"}


class WindowManager:
    """One of WINDOW_MANAGERS managing a private X server, with a home and a session bus of its own; ready
    once it answers a request, and killed by its process id. A window manager announces itself before it takes
    in the windows already there, and frames a window mapped in between as one it found, shown on top but never
    given the keyboard (xfwm4, now and then, on a loaded machine): so it is ready only once its event loop runs,
    where every window mapped after it is a new one."""

    def __init__(self, server, name, files=None):
        """`files` (path in its home: text) come on top of the window manager's own."""
        self.server = server
        self.name = name
        argv, files = WINDOW_MANAGERS[name][0], {**WINDOW_MANAGERS[name][1], **(files or {})}
        if shutil.which(argv[0]) is None:
            raise RuntimeError(f"{name} is not installed (tools/packages.txt names it)")
        self.home = tempfile.mkdtemp(prefix=f"qor-{name}-")
        for path, text in files.items():
            path = os.path.join(self.home, path)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as out:
                out.write(text)
        # The bus starts the services a window manager reads its settings from (xfconf), with the settings
        # above; no accessibility services: nothing here reads them, and they would outlive a killed test.
        self.base = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                         NO_AT_BRIDGE="1")
        self.bus = SessionBus(env=self.base)
        self.process = None
        try:
            self.process = subprocess.Popen([part.format(home=self.home) for part in argv],
                                            env=session_environment(server.name, self.bus, base=self.base),
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL)
            wait_for(self._announced, f"{name} managing the screen")
            self._wait_for_event_loop()
        except BaseException:
            self.stop()
            raise

    def variables(self):
        """What a program run on the desktop gets beyond its display: the desktop's bus and settings."""
        return {"DBUS_SESSION_BUS_ADDRESS": self.bus.address, "XDG_CONFIG_HOME": self.base["XDG_CONFIG_HOME"]}

    def environment(self, env=None):
        """The environment of a program run on the desktop."""
        return run_environment(self.server.name, env={**self.variables(), **(env or {})})

    def stop(self):
        # Killed, not asked: a loaded machine has seen xfwm4 take more than a minute over a termination request.
        if self.process is not None:
            self.process.kill()
            self.process.wait()
        # The services the bus started write into the home as they go (xfconf): gone first, then the home.
        services = process_tree(self.bus.pid)
        self.bus.stop()
        for pid in services[1:]:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        wait_for(lambda: not any(alive(pid) for pid in services), "the bus and its services gone")
        shutil.rmtree(self.home, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def root_value(self, name, kind=Xatom.CARDINAL):
        prop = self.server.root.get_full_property(self.server.x.intern_atom(name), kind)
        return list(prop.value) if prop is not None else None

    def supports(self, name):
        return self.server.x.intern_atom(name) in (self.root_value("_NET_SUPPORTED", Xatom.ATOM) or [])

    def _announced(self):
        """It names a window of its own on the root window as it takes over the screen, then its workspaces and
        (where it publishes one) the work area they leave."""
        if self.process.poll() is not None:
            raise RuntimeError(f"{self.name} ended with {self.process.returncode}")
        check = self.root_value("_NET_SUPPORTING_WM_CHECK", Xatom.WINDOW)
        if not check or self.root_value("_NET_CURRENT_DESKTOP") is None:
            return False
        if self.supports("_NET_WORKAREA") and not self.root_value("_NET_WORKAREA"):
            return False
        own = self.server.x.create_resource_object("window", check[0])
        try:
            mark = own.get_full_property(self.server.x.intern_atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW)
        except Exception:  # announced before the window exists
            return False
        return mark is not None and list(mark.value) == check

    def _wait_for_event_loop(self):
        """Its answer to a request sent now: the frame a window of the test's own would get, never shown; where
        it answers no such request (i3, and fluxbox for a window not shown), a window shown and taken in, then
        gone."""
        x = self.server.x
        probe = self.server.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        try:
            if self.name in ANSWERING_FRAME_REQUESTS:
                request = protocol.event.ClientMessage(
                    window=probe, client_type=x.intern_atom("_NET_REQUEST_FRAME_EXTENTS"), data=(32, [0] * 5))

                def answered():
                    if probe.get_full_property(x.intern_atom("_NET_FRAME_EXTENTS"), Xatom.CARDINAL) is not None:
                        return True
                    # Asked again until answered: openbox, just started, lets a request go now and then.
                    self.server.root.send_event(request,
                                                event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
                    x.sync()
                    return False
                wait_for(answered, f"{self.name} answering a request", interval=0.25)
            else:
                probe.map()
                x.sync()
                wait_for(lambda: probe.get_full_property(x.intern_atom("WM_STATE"), 0) is not None,
                         f"{self.name} taking in a window")
        finally:
            probe.destroy()
            x.sync()
        wait_for(lambda: probe.id not in (self.root_value("_NET_CLIENT_LIST", Xatom.WINDOW) or []),
                 f"{self.name} letting a window go")


def run_in_session(argv):
    """Runs argv on a private display with a private bus and returns its exit status as a shell would."""
    with XServer() as server, SessionBus() as bus:
        try:
            child = subprocess.Popen(argv, env=session_environment(server.name, bus))
        except OSError as error:
            print(f"{argv[0]}: {error.strerror}", file=sys.stderr)
            return 127
        # The terminal sends Ctrl+C to the command as well; the command decides what it means, and the
        # display and bus are stopped once it has ended. A termination request is passed on.
        signal.signal(signal.SIGINT, lambda number, frame: None)
        for number in (signal.SIGTERM, signal.SIGHUP):
            signal.signal(number, lambda number, frame: child.send_signal(number))
        status = child.wait()
    return 128 - status if status < 0 else status


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: tools/virtual-session COMMAND [ARGS...]")
    try:
        sys.exit(run_in_session(sys.argv[1:]))
    except RuntimeError as error:
        sys.exit(f"tools/virtual-session: {error}")
