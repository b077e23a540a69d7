#!/usr/bin/python3
"""Answers exactly as the dialog shows them: Enter in lists, the arrow keys of a slider, names and texts that
are not UTF-8, and the chooser's place on the screen."""

import os
import shutil
import subprocess
import tempfile
import time

from Xlib import X, display

from xsession import PROGRAM, X11TestCase, main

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


class Program:
    """A program started some other way than Run, as XServer.wait_window wants a process."""

    def __init__(self, server, argv, env):
        environment = dict(os.environ)
        environment.update({"DISPLAY": server.name, "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11"})
        environment.pop("WAYLAND_DISPLAY", None)
        environment.update(env)
        self.server = server
        self.process = subprocess.Popen(argv, env=environment, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.pid = self.process.pid

    def poll(self):
        return self.process.poll()

    def stop(self):
        """For a run that a failing check left behind."""
        if self.process.poll() is None:
            self.process.kill()
            self.process.communicate()


class KeptBytes(AccountTestCase):
    """Names and texts that are not UTF-8 are shown with replacement characters; left alone, they come back
    exactly as the script gave them."""

    def setUp(self):
        self.folder = os.path.join(self.temporary_directory(), "caf\u00e9").encode()  # a UTF-8 folder name
        os.mkdir(self.folder)
        self.existing = os.path.join(self.folder, b"caf\xe9.txt")  # Latin-1
        with open(self.existing, "wb") as file:
            file.write(b"x")

    def test_save_name_left_alone_or_edited(self):
        fresh = os.path.join(self.folder, b"th\xe9 \xff.txt")
        cases = [
            ("an existing file", self.existing, [], self.existing),
            ("a new name", fresh, [], fresh),
            ("edited", self.existing, ["ctrl+a", "tea.txt"], os.path.join(self.folder, b"tea.txt")),
        ]
        for name, filename, typed, out in cases:
            with self.subTest(name):
                run, _ = self.start("--file-selection", "--save", "--filename", filename, settle=SETTLE)
                for keys in typed:
                    if "+" in keys:
                        self.server.key(keys)
                    else:
                        self.server.type_text(keys)
                time.sleep(SETTLE)
                self.server.key("Return")
                self.assertEnds(run, 0, out + b"\n")
        self.assertEqual(sorted(os.listdir(self.folder)), [b"caf\xe9.txt"])  # choosing a name creates no file

    def test_replacing_a_name_left_alone_is_asked_first(self):
        args = ["--file-selection", "--save", "--confirm-overwrite", "--filename", self.existing]
        with self.subTest("replace"):
            run, _ = self.start(*args, settle=SETTLE)
            self.server.key("Return")
            question = run.window(count=2)
            self.server.focus(question)
            self.server.key("alt+r")
            self.assertEnds(run, 0, self.existing + b"\n")
        with self.subTest("declined, then cancelled"):
            run, window = self.start(*args, settle=SETTLE)
            self.server.key("Return")
            question = run.window(count=2)
            self.server.focus(question)
            self.server.key("Escape")
            time.sleep(SETTLE)
            self.assertIsNone(run.process.poll())
            self.server.focus(window)
            self.server.key("Escape")
            self.assertEnds(run, 1)
        with self.subTest("the timeout while it is asked"):
            run = self.run_program(*args, "--timeout", "4")
            self.server.focus(run.window())
            time.sleep(SETTLE)
            self.server.key("Return")
            deadline = time.monotonic() + 10
            while (len(self.server.windows_of(run.process.pid)) < 2 and run.process.poll() is None
                   and time.monotonic() < deadline):
                time.sleep(0.02)
            asked = run.process.poll() is None
            self.assertEnds(run, 5)
            if not asked:
                self.skipTest("the timeout ran out before the question came up")
        with open(self.existing, "rb") as file:
            self.assertEqual(file.read(), b"x")

    def test_entry_text_from_a_file_name(self):
        os.rename(self.existing, os.path.join(self.folder, b"bad\xff\xfe"))
        # A script offers the name of the one file in the folder for editing.
        script = 'for f in "$1"/*; do exec "$0" --entry --entry-text "${f##*/}"; done'
        cases = [
            ("left alone", [], b"bad\xff\xfe\n"),
            ("typed over", ["good"], b"good\n"),  # the focused field's text is selected: typing replaces it
        ]
        for name, typed, out in cases:
            with self.subTest(name):
                program = Program(self.server, ["sh", "-c", script, PROGRAM, self.folder], self.account_env())
                self.addCleanup(program.stop)
                window = self.server.wait_window(program)
                self.server.focus(window)
                for text in typed:
                    self.server.type_text(text)
                self.server.key("Return")
                out_got, err_got = program.process.communicate(timeout=10)
                self.assertEqual((program.process.returncode, out_got, err_got), (0, out, b""))

    def test_entry_text_longer_than_the_field_holds(self):
        watcher = display.Display(self.server.name)
        self.addCleanup(watcher.close)
        watcher.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        watcher.sync()
        run = self.run_program("--entry", "--entry-text", "x" * 100000)
        self.assertEnds(run, 255, b"", b"QOR-dialogs: --entry-text is longer than the 65534 bytes the field can hold\n")
        watcher.sync()
        mapped = []
        while watcher.pending_events():
            if watcher.next_event().type == X.MapNotify:
                mapped.append(True)
        self.assertEqual(mapped, [])

        longest = "\u2713" * (65534 // 3) + "x" * (65534 % 3)
        run, _ = self.start("--entry", "--entry-text", longest)
        self.server.key("Return")
        self.assertEnds(run, 0, longest.encode() + b"\n")


if __name__ == "__main__":
    main()
