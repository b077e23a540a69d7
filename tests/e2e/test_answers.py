#!/usr/bin/python3
"""Answers exactly as the dialog shows them: Enter in lists, the arrow keys of a slider, and the
chooser's place on the screen."""

import os
import shutil
import tempfile
import time

from xsession import X11TestCase, main

# The file chooser loads its folder and fills its name field in the background.
SETTLE = 0.5


class AccountTestCase(X11TestCase):
    """Runs in a temporary account, so that what the file chooser remembers (its window size above all, which
    would decide where it opens) starts from nothing and stays out of the real account."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.account = tempfile.mkdtemp(prefix="qor-e2e-answers-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.account, ignore_errors=True)
        super().tearDownClass()

    def account_env(self):
        return {
            "GSETTINGS_BACKEND": "memory",
            "XDG_DATA_HOME": os.path.join(self.account, "data"),
            "XDG_CONFIG_HOME": os.path.join(self.account, "config"),
            "XDG_CACHE_HOME": os.path.join(self.account, "cache"),
        }

    def run_program(self, *args, **kwargs):
        env = self.account_env()
        env.update(kwargs.pop("env", None) or {})
        return super().run_program(*args, env=env, **kwargs)

    def start(self, *args, settle=0.0):
        """A run whose window is mapped and focused."""
        run = self.run_program(*args)
        window = run.window()
        self.server.focus(window)
        time.sleep(settle)
        return run, window

    def press(self, *keys):
        for key in keys:
            self.server.key(key, pause=0.1)


class ListEnter(AccountTestCase):
    """Enter ends every list as OK does, with the rows and ticks as they are shown."""

    LETTERS = ["--list", "--multiple", "--column", "Letter", "a", "b", "c", "d", "e"]
    CHECK = ["--list", "--checklist", "--column=P", "--column=I", "--print-column=2",
             "TRUE", "a", "FALSE", "b", "FALSE", "c"]
    RADIO = ["--list", "--radiolist", "--column=P", "--column=I", "TRUE", "a", "FALSE", "b", "FALSE", "c"]

    def test_enter_answers_what_is_shown(self):
        # Focus puts the cursor on the first row without selecting it; Down then Home selects it, and the
        # selection extends from there.
        every_row = ["Down", "Home", "shift+End"]
        cases = [
            ("several rows: OK, for comparison", self.LETTERS, every_row + ["alt+o"], b"a|b|c|d|e\n"),
            ("several rows: every row selected", self.LETTERS, every_row + ["Return"], b"a|b|c|d|e\n"),
            ("several rows: the keypad's Enter", self.LETTERS, every_row + ["KP_Enter"], b"a|b|c|d|e\n"),
            # The cursor ends on c, selected last: Enter must not narrow the selection to it.
            ("several rows: picked with Control", self.LETTERS,
             ["Down", "Home", "ctrl+Down", "ctrl+Down", "ctrl+space", "Return"], b"a|c\n"),
            ("several rows: nothing selected", self.LETTERS, ["Return"], b"\n"),
            ("several rows: typing finds a row", self.LETTERS, ["d", "Return"], b"d\n"),
            ("check list: Enter on an unticked row ticks nothing", self.CHECK, ["Down", "Return"], b"a\n"),
            ("check list: Enter on a ticked row unticks nothing", self.CHECK, ["Return"], b"a\n"),
            ("check list: space still ticks", self.CHECK, ["Down", "space", "KP_Enter"], b"a|b\n"),
            ("radio list: Enter leaves the radio where it is", self.RADIO, ["Down", "Return"], b"a\n"),
            ("radio list: space still moves it", self.RADIO, ["End", "space", "Return"], b"c\n"),
            ("one row: Enter takes the row under the cursor", ["--list", "--column", "L", "a", "b", "c"],
             ["Down", "Return"], b"b\n"),
        ]
        for name, args, keys, out in cases:
            with self.subTest(name):
                run, _ = self.start(*args)
                self.press(*keys)
                self.assertEnds(run, 0, out)


class ScaleArrows(AccountTestCase):
    def test_arrow_keys_move_at_least_one_shown_unit(self):
        small = ["--max-value", "10", "--step", "0.4"]
        cases = [
            (small, ["Right"], b"1\n"),
            (small, ["Right", "Right", "Right"], b"3\n"),
            (small, ["Right", "Right", "Left"], b"1\n"),
            (small + ["--value", "2.7"], ["Right"], b"4\n"),     # shown as 3, then 4
            (["--value", "5", "--step", "0.1"], ["Left"], b"4\n"),
            # The page keys keep ten steps of --step.
            (small, ["Page_Down"], b"4\n"),
            (small, ["Page_Down", "Right"], b"5\n"),
        ]
        for args, keys, out in cases:
            with self.subTest(args=args, keys=keys):
                run, _ = self.start("--scale", *args)
                self.press(*keys)
                self.press("Return")
                self.assertEnds(run, 0, out)


class CentredChooser(AccountTestCase):
    def test_the_chooser_is_centred_at_the_size_it_shows(self):
        root = self.server.root.get_geometry()
        cases = [
            ([], (800, 500)),
            (["--width", "640", "--height", "400"], (640, 400)),
            (["--width", "300", "--height", "200"], None),   # below the chooser's least size, which it keeps
        ]
        for args, size in cases:
            with self.subTest(args=args):
                run, window = self.start("--file-selection", *args)
                # The window may still be moved or resized just after it maps; look until it settles.
                deadline = time.monotonic() + 5
                while True:
                    x, y, width, height = self.server.geometry(window)
                    centred = (x, y) == ((root.width - width) // 2, (root.height - height) // 2)
                    if (centred and size in (None, (width, height))) or time.monotonic() > deadline:
                        break
                    time.sleep(0.05)
                if size is not None:
                    self.assertEqual((width, height), size)
                self.assertEqual((x, y), ((root.width - width) // 2, (root.height - height) // 2))
                self.server.close(window)
                self.assertEnds(run, 1)


if __name__ == "__main__":
    main()
