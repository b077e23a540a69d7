#!/usr/bin/python3
"""The X connection lost at any moment after it was made, from the toolkit's first request to the dialog
waiting for its user: a proxy of our own between the program and the server closes the connection just
before request N, for N spread over a whole run. Whatever the moment, the run ends with 255 and the one
line that names the display, never with a status a script reads as an answer, never with a crash. And a
connection the server refuses: the one line says what the server said, and nothing of the libraries' own."""

import os
import socket
import struct
import tempfile
import unittest

from Xlib import display

from session import XServer
from x_proxy import CuttingProxy
from xsession import PROGRAM, Run, X11TestCase, main


def lost_line(name):
    return f"QOR-dialogs: lost the connection to the display {name}\n".encode()


def cut_points(total, first, spread):
    """Every request of the first `first`, where the toolkit starts and most can go wrong, then `spread`
    points evenly over the rest of the run's `total` requests."""
    points = list(range(1, min(first, total) + 1))
    if total > first:
        step = (total - first) / spread
        points += sorted({first + 1 + int(step * i) for i in range(spread)})
    return points


class ConnectionCutBeforeEachRequest(X11TestCase):
    def run_through(self, proxy, args):
        return self.run_program(*args, "--timeout", "1", env={"DISPLAY": proxy.name}).finish()

    def sweep(self, args, first, spread):
        with CuttingProxy(self.server.name) as proxy:
            self.assertEqual(self.run_through(proxy, args), (5, b"", b""))
            total = proxy.requests
        print(f"# {' '.join(args)}: {total} requests in a whole run", flush=True)
        for point in cut_points(total, first, spread):
            with self.subTest(cut_before=point), CuttingProxy(self.server.name, cut_before=point) as proxy:
                ending = self.run_through(proxy, args)
                if proxy.cut.is_set():
                    self.assertEqual(ending, (255, b"", lost_line(proxy.name)))
                else:  # this run made fewer requests than the one counted, and ended with its timeout
                    self.assertEqual(ending, (5, b"", b""))

    def test_a_message(self):
        self.sweep(["--question", "--text", "Keep the backup?"], first=60, spread=40)

    def test_a_list(self):
        self.sweep(["--list", "--column", "Name", "a", "b"], first=0, spread=30)

    def test_the_file_chooser(self):
        folder = os.path.dirname(PROGRAM)
        self.sweep(["--file-selection", "--filename", folder + "/"], first=0, spread=40)

    def test_a_progress_dialog(self):
        self.sweep(["--progress", "--text", "Copying", "--pulsate"], first=0, spread=20)


class ConnectionRefused(unittest.TestCase):
    def setUp(self):
        if not PROGRAM:
            self.skipTest("QOR_DIALOGS is not set; run through meson test")

    def refused(self, server, env):
        run = Run(server, [PROGRAM, "--question", "--text", "Keep the backup?"], env=env)
        self.addCleanup(run.stop)
        return run.finish()

    def test_the_servers_reason_is_the_one_line(self):
        folder = tempfile.TemporaryDirectory(prefix="qor-e2e-auth-")
        self.addCleanup(folder.cleanup)
        # A server that wants a cookie, and a client with none: a cookie file of one record, as xauth writes it.
        cookies = os.path.join(folder.name, "cookies")
        fields = [socket.gethostname().encode(), b"", b"MIT-MAGIC-COOKIE-1", os.urandom(16)]
        with open(cookies, "wb") as out:
            out.write(struct.pack(">H", 256) + b"".join(struct.pack(">H", len(f)) + f for f in fields))
        empty = os.path.join(folder.name, "none")
        open(empty, "wb").close()
        cases = [("no cookie", ["-auth", cookies], {"XAUTHORITY": empty},
                  "the display server refused the connection: "
                  "Authorization required, but no authorization protocol specified"),
                 ("as many clients as it takes", ["-maxclients", "64"], {},
                  "the display server refused the connection: Maximum number of clients reached")]
        for name, arguments, env, reason in cases:
            with self.subTest(name), XServer(arguments=arguments, connect=False) as server:
                clients = self.fill(server) if name == "as many clients as it takes" else []
                try:
                    line = f"QOR-dialogs: cannot open display {server.name}: {reason}\n".encode()
                    self.assertEqual(self.refused(server, env), (255, b"", line))
                finally:
                    for client in clients:
                        client.close()

    def fill(self, server):
        """Connections of the test's own until the server takes no more."""
        clients = []
        try:
            while len(clients) < 256:
                clients.append(display.Display(server.name))
        except display.error.DisplayConnectionError:
            pass
        return clients


if __name__ == "__main__":
    main()
