"""A private X server and session bus, and the environment a program is run with on them.

The end-to-end tests, the benchmarks and the tools all start their display here, run the program with
the same environment, and find a dialog's window the same way: by the _NET_WM_PID of the process they
started or of any process below it, so that a dialog started by a shell is found through the shell.
As a command it is tools/virtual-session:

    session.py COMMAND [ARGS...]     runs COMMAND on a private display with a private bus, stops both after
"""

import os
import select
import signal
import subprocess
import sys
import time

from Xlib import X, XK, Xatom, display, protocol
from Xlib.ext import xtest

# How long any wait may take: generous, because it is only ever reached when something is wrong (a state
# that never comes). A loaded machine or a sanitizer build makes a state come later, never not at all.
LIMIT = 60.0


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


def session_environment(display_name, bus=None, wayland=False):
    """What every client of a private display gets: that display, its bus, and not the other kind of
    display, so that nothing reaches the user's own desktop instead."""
    environment = dict(os.environ)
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

    def __init__(self):
        started = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True)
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

    def __init__(self, width=1280, height=1024, timeout=LIMIT):
        numbers = display_numbers()
        for number in numbers or [None]:
            if number is not None and os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            started = self._start(number, width, height, timeout)
            if started is not None:
                self.name = started
                break
        else:
            raise RuntimeError(f"no free display in QOR_TEST_DISPLAYS={os.environ['QOR_TEST_DISPLAYS']}")
        note_display(self.name.lstrip(":"), self.process.pid)
        self.x = display.Display(self.name)
        self.root = self.x.screen().root
        self.atom_pid = self.x.intern_atom("_NET_WM_PID")
        self.atom_protocols = self.x.intern_atom("WM_PROTOCOLS")
        self.atom_delete = self.x.intern_atom("WM_DELETE_WINDOW")
        self.atom_ping = self.x.intern_atom("_NET_WM_PING")
        self.pings = 0

    def _start(self, number, width, height, timeout):
        """The display's name once Xvfb accepts clients on it; None when the number given was taken first by
        another server. With no number Xvfb takes the first one free."""
        read_end, write_end = os.pipe()
        # -noreset: the server keeps its state when its last client goes, as between two test cases.
        self.process = subprocess.Popen(
            ["Xvfb", *([f":{number}"] if number is not None else []), "-displayfd", str(write_end),
             "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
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
        """Viewable top-level windows of pid or of a process below it, bottom to top."""
        pids = set(process_tree(pid))
        found = []
        for window in self.root.query_tree().children:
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

    def key(self, combo):
        """A key or a chord such as 'Return', 'alt+y', 'shift+Tab', 'ctrl+l'. Keys need no time between
        them: the server delivers them in order and GTK handles them in order, so what a key needs to have
        happened first is a state to wait for (`handled`, a window, what the window shows)."""
        aliases = {"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L"}
        names = [aliases.get(part, part) for part in combo.split("+")]
        codes = [self._keycode(name) for name in names]
        for code in codes:
            xtest.fake_input(self.x, X.KeyPress, code)
        for code in reversed(codes):
            xtest.fake_input(self.x, X.KeyRelease, code)
        self.x.sync()

    def type_text(self, text):
        for char in text:
            name = {" ": "space", "/": "slash", ".": "period", "-": "minus", "_": "underscore",
                    ":": "colon", "\n": "Return"}.get(char, char)
            keysym = XK.string_to_keysym(name)
            code = self.x.keysym_to_keycode(keysym)
            shifted = code != 0 and self.x.keycode_to_keysym(code, 0) != keysym
            self.key(("shift+" if shifted else "") + name)

    def click(self, window, x, y, button=1, after=0.0, times=1):
        """A press and release at (x, y) inside the window, `times` times in one go (2: a double click).
        `after` (seconds) has the server itself hold the press back that long after the input before it, so
        that the events' own times are that far apart however loaded the machine is (XTEST's delay)."""
        wx, wy, _, _ = self.geometry(window)
        xtest.fake_input(self.x, X.MotionNotify, x=wx + x, y=wy + y)
        xtest.fake_input(self.x, X.ButtonPress, button, time=round(after * 1000))
        xtest.fake_input(self.x, X.ButtonRelease, button)
        for _ in range(times - 1):
            xtest.fake_input(self.x, X.ButtonPress, button)
            xtest.fake_input(self.x, X.ButtonRelease, button)
        self.x.sync()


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
