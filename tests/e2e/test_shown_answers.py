#!/usr/bin/python3
"""What a dialog answers is what it shows, read as a screen reader reads it: the rows a list shows selected,
however they were reached, and the name a file chooser shows while its folder loads."""

import os

from Xlib import X
from Xlib.ext import xtest

from a11y_session import AccessibilityTestCase
from session import wait_for
from xsession import main

LETTERS = ["a", "b", "c", "d", "e"]
MANY = [f"row {n}" for n in range(3000)]  # enough for the view's fixed row height


def click(row, *modifiers):
    """A click on a row, with modifier keys held."""
    return ("click", row, modifiers)


class ScreenReaderTestCase(AccessibilityTestCase):
    """Finds the live accessibles of a run, for their interfaces (table, text, component), without walking
    the rows of a table, which a long list or a large folder has thousands of."""

    def accessibles(self, run, role):
        found = []
        for app in self.pyatspi.Registry.getDesktop(0):
            if app is None or app.get_process_id() != run.process.pid:
                continue
            pending = [app]
            while pending:
                accessible = pending.pop(0)
                try:
                    if accessible.getRoleName() == role:
                        found.append(accessible)
                    if accessible.getRoleName() != "table":
                        pending.extend(child for child in accessible if child is not None)
                except Exception:  # it went away while it was read
                    continue
        return found

    def accessible(self, run, role, name=None):
        def first():
            matching = [a for a in self.accessibles(run, role) if name is None or a.name == name]
            return matching[0] if matching else None
        return wait_for(first, f"a {role} {name or ''} in the accessibility tree")

    def click_at(self, accessible, modifiers=()):
        """A real click in the middle of the accessible, with the modifier keys held."""
        extents = accessible.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        x, y = extents.x + extents.width // 2, extents.y + extents.height // 2
        server = self.server
        codes = [server._keycode({"ctrl": "Control_L", "shift": "Shift_L"}[m]) for m in modifiers]
        xtest.fake_input(server.x, X.MotionNotify, x=x, y=y)
        for code in codes:
            xtest.fake_input(server.x, X.KeyPress, code)
        xtest.fake_input(server.x, X.ButtonPress, 1)
        xtest.fake_input(server.x, X.ButtonRelease, 1)
        for code in reversed(codes):
            xtest.fake_input(server.x, X.KeyRelease, code)
        server.x.sync()


class ListSelections(ScreenReaderTestCase):
    """Every way of selecting rows ends with the rows the list shows selected, whether OK, Enter or the
    keypad's Enter ends it."""

    ENDINGS = ["OK", "Return", "KP_Enter"]

    def selected(self, table, values):
        return [values[row] for row in sorted(table.getSelectedRows())]

    def check(self, name, args, values, actions, expected):
        for ending in self.ENDINGS:
            with self.subTest(name, ending=ending):
                run = self.run_accessible("--list", *args, "--column", "Value", *values)
                self.server.focus(run.window())
                table = self.accessible(run, "table").queryTable()
                wait_for(lambda: table.nRows == len(values), "every row in the accessibility tree")
                for action in actions:
                    if isinstance(action, tuple):
                        _, row, modifiers = action
                        self.click_at(table.getAccessibleAt(row, 0), modifiers)
                    else:
                        self.server.key(action)
                wait_for(lambda: self.selected(table, values) == expected,
                         f"{expected[:5]} selected (last seen {self.selected(table, values)[:5]})")
                if ending == "OK":
                    self.click_at(self.accessible(run, "push button", "OK"))
                else:
                    self.server.key(ending)
                self.assertEnds(run, 0, "|".join(expected).encode() + b"\n")

    def test_several_rows(self):
        cases = [
            # The list puts its cursor on the first row without selecting it; Shift extends from there.
            ("Home, Shift+End", ["Home", "shift+End"], LETTERS),
            ("End, Shift+Home", ["End", "shift+Home"], LETTERS),
            ("Shift+Page_Down from the first row", ["shift+Page_Down"], LETTERS),
            ("Shift+Page_Up back to the first row", ["Down", "Down", "shift+Page_Up"], ["a", "b"]),
            ("Ctrl+A", ["ctrl+a"], LETTERS),
            ("picked with Control", ["Down", "ctrl+Down", "ctrl+Down", "ctrl+space"], ["a", "c"]),
            ("the only row taken out again", ["Down", "ctrl+space"], []),
            ("Ctrl+A, then one row clicked out", ["ctrl+a", click(2, "ctrl")], ["a", "b", "d", "e"]),
            ("a click and a Shift+click", [click(1), click(3, "shift")], ["b", "c", "d"]),
            ("a Shift+click before anything is selected", [click(3, "shift")], ["a", "b", "c", "d"]),
            ("Control+clicks in and out", [click(1), click(3, "ctrl"), click(1, "ctrl")],
             ["d"]),
        ]
        for name, actions, expected in cases:
            self.check(name, ["--multiple"], LETTERS, actions, expected)

    def test_one_row_at_a_time(self):
        cases = [
            ("the row the list starts on", [], ["a"]),
            ("deselected with Ctrl+Space", ["Down", "ctrl+space"], []),
            ("the cursor moved with Control, the selection left", ["ctrl+Down"], ["a"]),
            ("Shift+End moves the one selected row", ["shift+End"], ["e"]),
            ("a Control+click", [click(1), click(3, "ctrl")], ["d"]),
        ]
        for name, actions, expected in cases:
            self.check(name, [], LETTERS, actions, expected)

    def test_a_long_list_of_rows_of_one_height(self):
        cases = [
            ("Home, Shift+End", ["Home", "shift+End"], MANY),
            ("End, Shift+Home", ["End", "shift+Home"], MANY),
        ]
        for name, actions, expected in cases:
            self.check(name, ["--multiple"], MANY, actions, expected)


class ChooserWhileItsFolderLoads(ScreenReaderTestCase):
    """A save name given on the command line stays as given while a large folder loads after the window has
    appeared: the field shows it, the answer is its bytes, and replacing a file of that name is asked first."""

    FILLER = 5000  # enough that the folder is still loading when the window has the focus

    def setUp(self):
        self.folder = self.temporary_directory().encode()
        for n in range(self.FILLER):
            open(os.path.join(self.folder, b"f%d" % n), "wb").close()

    def start(self, name):
        run = self.run_accessible("--file-selection", "--save", "--confirm-overwrite", "--filename", name,
                                  cwd=self.folder)
        self.server.focus(run.window())
        files = self.accessible(run, "table", "Files").queryTable()
        wait_for(lambda: files.nRows == self.FILLER + 1, "the whole folder listed")
        return run

    def name_field(self, run):
        """The text of the one field on screen; the chooser's others (search, location) are hidden."""
        showing = self.pyatspi.STATE_SHOWING
        def shown():
            fields = [a for a in self.accessibles(run, "text") if a.getState().contains(showing)]
            return [fields[0].queryText().getText(0, -1)] if len(fields) == 1 else None  # "" is a text too
        return wait_for(shown, "one text field on screen")[0]

    def test_a_name_that_other_names_begin_with(self):
        with open(os.path.join(self.folder, b"report.txt.bak"), "wb") as file:
            file.write(b"old")
        run = self.start(b"report.txt")
        self.assertEqual(self.name_field(run), "report.txt")
        self.server.key("Return")
        self.assertEnds(run, 0, os.path.join(self.folder, b"report.txt") + b"\n")
        with open(os.path.join(self.folder, b"report.txt.bak"), "rb") as file:
            self.assertEqual(file.read(), b"old")

    def test_no_name_beside_the_only_file_a_filter_shows(self):
        # The toolkit would complete the empty field to the one file's name, and Return would save over it.
        folder = os.path.join(self.folder, b"one")
        os.mkdir(folder)
        for name in (b"photo.png", b"notes.txt"):
            open(os.path.join(folder, name), "wb").close()
        run = self.run_accessible("--file-selection", "--save", "--file-filter", "Images | *.png", cwd=folder)
        window = run.window()
        self.server.focus(window)
        files = self.accessible(run, "table", "Files").queryTable()
        wait_for(lambda: files.nRows == 1, "the one image listed")
        self.assertEqual(self.name_field(run), "")
        self.server.key("Return")
        self.server.handled(window, run.process)
        self.assertIsNone(run.process.poll(), "Return saved under a name nobody typed")
        self.server.key("Escape")
        self.assertEnds(run, 1)

    def test_a_name_that_is_not_utf8(self):
        existing = os.path.join(self.folder, b"caf\xe9.txt")
        with open(existing, "wb") as file:
            file.write(b"x")
        run = self.start(b"caf\xe9.txt")
        self.assertEqual(self.name_field(run), "caf\ufffd.txt")
        self.server.key("Return")
        self.server.focus(run.window(count=2))  # the question whether to replace it
        self.server.key("alt+r")
        self.assertEnds(run, 0, existing + b"\n")


if __name__ == "__main__":
    main()
