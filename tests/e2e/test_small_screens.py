#!/usr/bin/python3
"""Dialogs on screens smaller than their own default sizes: a 640x480 screen, and a display scale of 2 on
1280x1024 and on 640x480, where every size in pixels counts twice. Every dialog opens inside the screen with
its buttons on it, the file chooser whatever its filters' names too, and the file chooser still answers where
it is larger than the screen itself."""

import os
import shutil
import tempfile
import unittest

from session import XServer
from xsession import PROGRAM, Run, main

DIALOGS = [
    ("file selection", ["--file-selection"]),
    ("save", ["--file-selection", "--save"]),
    # The chooser's own controls come first: its filters' names get what they leave.
    ("file selection with filter names of many lines",
     ["--file-selection", "--file-filter", "\n".join(str(n) for n in range(1, 41)) + " | *", "--file-filter",
      "Ten\nlines\nof\na\nname\nthat\ngoes\non\nand\non | *.txt"]),
    ("list", ["--list", "--column", "Name", "a", "b"]),
    ("check list", ["--list", "--checklist", "--column", "Pick", "--column", "Name", "TRUE", "a"]),
    ("progress", ["--progress", "--text", "Copying"]),
    ("scale", ["--scale", "--text", "Level"]),
    ("entry", ["--entry", "--text", "Name"]),
    ("question", ["--question", "--text", "Keep the backup?"]),
]


class SmallScreens(unittest.TestCase):
    SCREENS = [(640, 480, 1), (1280, 1024, 2), (640, 480, 2)]

    def setUp(self):
        if not PROGRAM:
            self.skipTest("QOR_DIALOGS is not set; run through meson test")

    def on_each_screen(self, check):
        for width, height, scale in self.SCREENS:
            server = XServer(width, height)
            self.addCleanup(server.stop)
            check(server, {"GDK_SCALE": str(scale)}, f"{width}x{height} at scale {scale}")

    def start(self, server, env, args):
        run = Run(server, [PROGRAM, *args], env=env)
        self.addCleanup(run.stop)
        return run

    def test_every_dialog_opens_inside_the_screen(self):
        def check(server, env, screen):
            for name, args in DIALOGS:
                with self.subTest(f"{name} on {screen}"):
                    run = self.start(server, env, args)
                    window = run.window()
                    x, y, width, height = server.geometry(window)
                    print(f"# {name} on {screen}: {width}x{height}+{x}+{y}", flush=True)
                    right, bottom = server.x.screen().width_in_pixels, server.x.screen().height_in_pixels
                    self.assertTrue(0 <= x and 0 <= y and x + width <= right and y + height <= bottom,
                                    f"{width}x{height}+{x}+{y} is not inside {screen}")
                    server.close(window)
                    self.assertEqual(run.finish(), (1, b"", b""))
        self.on_each_screen(check)

    def test_the_chooser_answers_where_it_is_larger_than_the_screen(self):
        # A name to save under is in its field from the start, which has the keyboard: Return answers with it,
        # however long the chooser takes to read its folder.
        target = os.path.join(tempfile.mkdtemp(prefix="qor-e2e-"), "answer.txt")
        self.addCleanup(shutil.rmtree, os.path.dirname(target))
        def check(server, env, screen):
            with self.subTest(screen):
                run = self.start(server, env, ["--file-selection", "--save", "--filename", target])
                server.focus(run.window())
                server.key("Return")
                self.assertEqual(run.finish(), (0, target.encode() + b"\n", b""))
        self.on_each_screen(check)


if __name__ == "__main__":
    main()
