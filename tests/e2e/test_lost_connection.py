#!/usr/bin/python3
"""The X connection lost at any moment after it was made, from the toolkit's first request to the dialog
waiting for its user: a proxy of our own between the program and the server closes the connection just
before request N, for N spread over a whole run. Whatever the moment, the run ends with 255 and the one
line that names the display, never with a status a script reads as an answer, never with a crash."""

import os

from x_proxy import CuttingProxy
from xsession import PROGRAM, X11TestCase, main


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


if __name__ == "__main__":
    main()
