"""Read the running dialog the way a screen reader does: through the accessibility bus (AT-SPI).

Each test class gets a private X server, a private D-Bus session bus and the accessibility bus
launcher on it; all of them are stopped afterwards. The tree changes asynchronously after input, so
readers poll it.
"""

import atexit
import os
import signal
import subprocess

from session import LIMIT, SessionBus, wait_for
from xsession import X11TestCase


class Node:
    """A plain snapshot of one accessible: role, name, text, actions with key bindings, states, children."""

    def __init__(self, accessible):
        import pyatspi
        self.role = accessible.getRoleName()
        self.name = accessible.name
        self.states = {pyatspi.stateToString(s) for s in accessible.getState().getStates()}
        self.text = None
        self.value = None
        self.actions = {}
        try:
            text = accessible.queryText()
            self.text = text.getText(0, -1)
        except NotImplementedError:
            pass
        try:
            value = accessible.queryValue()
            self.value = value.currentValue
        except NotImplementedError:
            pass
        try:
            action = accessible.queryAction()
            self.actions = {action.getName(i): action.getKeyBinding(i) for i in range(action.nActions)}
        except NotImplementedError:
            pass
        self.children = [Node(child) for child in accessible if child is not None]

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def find(self, role):
        return [node for node in self.walk() if node.role == role]


class _AccessibilityBus:
    """One private session bus with the accessibility bus launcher on it, for the whole test process: the
    AT-SPI client library binds to the first bus it meets and cannot move to another."""

    address = None

    @classmethod
    def start(cls):
        if cls.address is not None:
            return
        cls.bus = SessionBus()
        cls.address = cls.bus.address
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = cls.address
        # Without a display: the launcher would put its bus's address on that display's root window, where
        # the client library looks before it asks the session bus, and the display this process was started
        # on may be shared with other test processes and their buses.
        launcher_env = {name: value for name, value in os.environ.items()
                        if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
        cls.launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True, env=launcher_env)
        atexit.register(cls.stop)
        os.environ["AT_SPI_BUS_ADDRESS"] = wait_for(cls._accessibility_bus_address, "an accessibility bus")

    @staticmethod
    def _accessibility_bus_address():
        asked = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                                "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
                               stdin=subprocess.DEVNULL, capture_output=True, text=True)
        # The reply reads ('unix:path=...',)
        return asked.stdout.strip()[2:-3] if asked.returncode == 0 and asked.stdout.startswith("('") else None

    @classmethod
    def stop(cls):
        try:
            os.killpg(cls.launcher.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        cls.launcher.wait()
        cls.bus.stop()


class AccessibilityTestCase(X11TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        _AccessibilityBus.start()
        cls.bus_address = _AccessibilityBus.address
        import pyatspi  # reads the bus address from the environment when first imported
        cls.pyatspi = pyatspi

    def run_accessible(self, *args, **kwargs):
        """A run of the program with its accessibility bridge on."""
        env = dict(kwargs.pop("env", None) or {}, DBUS_SESSION_BUS_ADDRESS=self.bus_address)
        return self.run_program(*args, env=env, unset=("NO_AT_BRIDGE", "GTK_A11Y"), **kwargs)

    def tree(self, run, until, timeout=LIMIT):
        """The application's tree, read until `until(tree)` holds; fails the test if it never does."""
        seen = [None]

        def showing():
            for app in self.pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == run.process.pid:
                    try:
                        seen[0] = Node(app)
                    except Exception:  # the tree changed while it was read
                        continue
                    if until(seen[0]):
                        return seen[0]
            return None

        return wait_for(showing, lambda: "the expected accessibility tree; last seen: "
                        + repr([(n.role, n.name) for n in seen[0].walk()] if seen[0] else None), timeout)
