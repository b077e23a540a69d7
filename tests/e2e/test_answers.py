#!/usr/bin/python3
"""Answers exactly as the dialog shows them: Enter in lists, the arrow keys of a slider, names and texts that
are not UTF-8, the chooser's place on the screen, and a parent application whose files are not all regular."""

import os
import shutil
import unittest

from Xlib import X, display

from pixels import Screen, png
from session import wait_for
from xsession import AccountTestCase, X11TestCase, main

ANSWERS_FIXTURE = os.environ.get("QOR_DIALOGS_FIXTURE", "")
ANSWERS_FIXTURE_BASE = os.environ.get("QOR_ANSWERS_FIXTURE_BASE", "")


class AnswerTestCase(AccountTestCase):
    def press(self, *keys):
        for key in keys:
            self.server.key(key)


class ListEnter(AnswerTestCase):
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


class ScaleArrows(AnswerTestCase):
    def test_arrow_keys_move_at_least_one_shown_unit(self):
        small = ["--max-value", "10", "--step", "0.4"]
        cases = [
            (small, ["Right"], b"1\n"),
            (small, ["Right", "Right", "Right"], b"3\n"),
            (small, ["Right", "Right", "Left"], b"1\n"),
            (small + ["--value", "2.7"], ["Right"], b"3\n"),     # shown as 2, then 3
            (small + ["--value", "2.7"], ["Left"], b"1\n"),
            (["--value", "-7.9", "--min-value", "-10"], ["Right"], b"-6\n"),  # shown as -7, then -6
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


class CentredChooser(AnswerTestCase):
    def test_the_chooser_is_centred_at_the_size_it_shows(self):
        root = self.server.root.get_geometry()
        # The chooser at its least size is as wide as the widest folder name on its path, which it shows
        # after the window is placed: it grows then, and more in a folder of a long name.
        long_name = os.path.join(self.temporary_directory(), "a folder whose name is longer than the chooser " * 2)
        os.mkdir(long_name)
        cases = [
            ([], None, (800, 500)),
            (["--width", "640", "--height", "400"], None, (640, 400)),
            (["--width", "300", "--height", "200"], None, None),   # below the chooser's least size, which it keeps
            (["--width", "300", "--height", "200"], long_name, None),
        ]
        for args, folder, size in cases:
            with self.subTest(args=args, folder=folder):
                run, window = self.start("--file-selection", *args, cwd=folder)
                # The window may still be moved or resized just after it maps.
                seen = [None]

                def centred():
                    seen[0] = x, y, width, height = self.server.geometry(window)
                    return ((x, y) == ((root.width - width) // 2, (root.height - height) // 2)
                            and size in (None, (width, height)))
                wait_for(centred, lambda: f"the chooser centred at {size or 'its own size'} (x, y, width, height "
                         f"last {seen[0]} on a screen of {root.width}x{root.height})")
                self.server.close(window)
                self.assertEnds(run, 1)


class KeptBytes(AnswerTestCase):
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
                run, _ = self.start_saving("--filename", filename)
                for keys in typed:
                    if "+" in keys:
                        self.server.key(keys)
                    else:
                        self.server.type_text(keys)
                self.server.key("Return")
                self.assertEnds(run, 0, out + b"\n")
        self.assertEqual(sorted(os.listdir(self.folder)), [b"caf\xe9.txt"])  # choosing a name creates no file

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
                run = self.run_shell(script, self.folder)
                self.server.focus(run.window())
                for text in typed:
                    self.server.type_text(text)
                self.server.key("Return")
                self.assertEqual(run.finish(), (0, out, b""))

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


@unittest.skipUnless(ANSWERS_FIXTURE and ANSWERS_FIXTURE_BASE, "run through meson test")
class ParentFilesThatAreNotRegular(X11TestCase):
    """A stylesheet or logo that is a FIFO or a device counts as missing: the dialog still opens at once, looks
    as it would without that file, and says nothing."""

    SAMPLE = (3, 3)  # the dialog's own background, away from its text and buttons
    COLOURS = "[General]\nTheme={theme}\n[GUI]\n[Theme Colors]\nBackground=10;120;200\n"
    SHARED = ".background { background-color: @QOR-bg; }\n"

    def setUp(self):
        self.addCleanup(shutil.rmtree, ANSWERS_FIXTURE_BASE, True)
        self.settings_dir = self.temporary_directory()

    def fresh_installation(self):
        shutil.rmtree(ANSWERS_FIXTURE_BASE, ignore_errors=True)
        os.makedirs(os.path.join(ANSWERS_FIXTURE_BASE, "themes"))
        os.makedirs(os.path.join(ANSWERS_FIXTURE_BASE, "images"))

    def place(self, relative, content):
        """A regular file of that content, or "fifo", or "zero" for a link to /dev/zero."""
        path = os.path.join(ANSWERS_FIXTURE_BASE, relative)
        if content == "fifo":
            os.mkfifo(path)
        elif content == "zero":
            os.symlink("/dev/zero", path)
        else:
            with open(path, "wb") as out:
                out.write(content.encode() if isinstance(content, str) else content)

    def show(self, theme):
        """Runs the fixture build, closes its window; returns the sample pixel and the window's icon sizes."""
        with open(os.path.join(self.settings_dir, "options"), "w") as out:
            out.write(self.COLOURS.format(theme=theme))
        run = self.run_command([ANSWERS_FIXTURE, "--info", "--text", "Looks like home"],
                               env={"QOR_SETTINGS": self.settings_dir, "QOR_FIXTURE_BASE": ANSWERS_FIXTURE_BASE})
        window = run.window()
        screen = Screen(self.server)
        pixel = Screen.pixel(screen.settled_capture(window), *self.SAMPLE)
        icons = [(width, height) for width, height, _ in screen.icons(window)]
        self.server.close(window)
        self.assertEqual(run.finish(), (1, b"", b""))
        return pixel, icons

    def test_stylesheets_and_logos_that_are_not_regular_files(self):
        self.fresh_installation()
        plain, _ = self.show("Default")
        coloured = (10, 120, 200)
        self.assertNotEqual(plain, coloured)
        cases = [
            ("theme stylesheet a FIFO: the generated colours", "Blue",
             [("themes/Blue.css", "fifo"), ("themes/_QOR.css", self.SHARED)], coloured, []),
            ("theme stylesheet a link to /dev/zero: the generated colours", "Blue",
             [("themes/Blue.css", "zero"), ("themes/_QOR.css", self.SHARED)], coloured, []),
            ("shared stylesheet a FIFO: as if missing", "Default", [("themes/_QOR.css", "fifo")], plain, []),
            ("a raster logo a FIFO: the others still", "Default",
             [("images/QOR-logo-16.png", "fifo"), ("images/QOR-logo-48.png", png(48, 48, (0, 250, 0, 255)))],
             plain, [(48, 48)]),
            ("the scalable logo a link to /dev/zero: no icon", "Default", [("images/QOR-logo.svg", "zero")], plain,
             []),
        ]
        for name, theme, files, pixel, icons in cases:
            with self.subTest(name):
                self.fresh_installation()
                for relative, content in files:
                    self.place(relative, content)
                self.assertEqual(self.show(theme), (pixel, icons))


if __name__ == "__main__":
    main()
