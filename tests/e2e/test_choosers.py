#!/usr/bin/python3
"""File selection, entry and scale dialogs, driven from the keyboard as a person drives them."""

import os

from pixels import Screen
from session import wait_for
from xsession import AccountTestCase, main


class ChooserTestCase(AccountTestCase):
    def start_selected(self, *args):
        """A run of the chooser, once it shows the file that --filename names selected: it selects it when it
        has loaded the folder, in the background."""
        run, window = self.start(*args)
        screen = Screen(self.server)
        wait_for(lambda: selected_rows(screen.capture(window)) >= 1, "the chooser showed the file selected")
        return run, window

    def type_into_field(self, window, text):
        """Types into the chooser's name or location field. An empty field can leave the accept button
        unusable; the chooser makes it usable for what is typed in the background, a while after the text has
        changed, and takes no Return until then. An unusable button's label is dimmed."""
        screen = Screen(self.server)
        cancel, _ = button_labels(screen.settled_capture(window))
        self.server.type_text(text)

        def usable():
            # Cancel's label as bright as before: the window is not changing its look for the focus.
            now_cancel, now_accept = button_labels(screen.capture(window))
            return now_cancel == cancel and now_accept >= cancel - 30
        wait_for(usable, "the accept button usable")


def button_labels(capture):
    """How bright the brightest pixel is of Cancel's label and of the accept button's beside it, at the right
    of the bottom row."""
    width, height, data = capture

    def brightest(left, right):
        return max(sum(data[offset:offset + 3]) for y in range(height - 40, height - 5)
                   for offset in range((y * width + left) * 4, (y * width + right) * 4, 4))
    return brightest(width - 180, width - 95), brightest(width - 90, width - 5)


def selected_rows(capture):
    """How many rows of the window show the selection's colour over at least 200 pixels, as a selected row
    of the file list does: the chooser shows that colour nowhere else. Every eighth pixel is looked at."""
    width, height, data = capture
    rows = 0
    for y in range(height):
        row = data[y * width * 4:(y + 1) * width * 4]
        blue = sum(1 for x in range(0, 4 * width, 32) if row[x] > row[x + 2] + 60 and row[x] > row[x + 1] + 30)
        rows += blue >= 25
    return rows


def make_files(root, *names):
    for name in names:
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(b"x")


class FileSelection(ChooserTestCase):
    def setUp(self):
        self.root = self.temporary_directory()

    def test_path_typed_into_the_location_field(self):
        make_files(self.root, "docs/quarterly-report.txt", "docs/summary.odt")
        os.mkdir(os.path.join(self.root, "start"))
        chosen = os.path.join(self.root, "docs", "quarterly-report.txt")
        run, window = self.start("--file-selection", "--filename", os.path.join(self.root, "start"))
        self.assertEqual(self.server.title(window), "Select a file")
        self.server.key("ctrl+l")
        # Relative to the folder the chooser is in: every name typed is then unique in its folder, so no
        # completion pop-up (which would take the Return) is left open, however slow the program runs.
        self.type_into_field(window, "../docs/quarterly-report.txt")
        self.server.key("Return")
        self.assertEnds(run, 0, chosen.encode() + b"\n")

    def test_three_files_chosen_at_once(self):
        names = ["apple.txt", "banana.txt", "cherry.txt"]
        make_files(self.root, *(os.path.join("three", name) for name in names))
        folder = os.path.join(self.root, "three")
        paths = [os.path.join(folder, name).encode() for name in names]
        for separator, joiner in (([], b"|"), (["--separator", ":"], b":"), (["--separator", ", "], b", ")):
            with self.subTest(separator=joiner):
                # One of them named, so that the chooser shows when it has loaded the folder.
                run, _ = self.start_selected("--file-selection", "--multiple", "--filename", paths[0], *separator)
                self.server.key("ctrl+a")
                self.server.key("Return")
                self.assertEnds(run, 0, joiner.join(paths) + b"\n")

    def test_only_one_file_under_save_multiple(self):
        make_files(self.root, "pair/first.txt", "pair/second.txt")
        folder = os.path.join(self.root, "pair")
        run, _ = self.start_saving("--multiple", "--filename", os.path.join(folder, "first.txt"))
        self.server.key("Return")
        self.assertEnds(run, 0, os.path.join(folder, "first.txt").encode() + b"\n")

    def test_save_into_a_folder(self):
        make_files(self.root, "out/other.txt")  # a file the chooser shows once it is in the folder
        folder = os.path.join(self.root, "out")
        run, window = self.start_saving("--filename", folder)
        self.assertEqual(self.server.title(window), "Select a file to save")
        self.type_into_field(window, "fresh-name.txt")
        self.server.key("Return")
        target = os.path.join(folder, "fresh-name.txt")
        self.assertEnds(run, 0, target.encode() + b"\n")
        self.assertFalse(os.path.exists(target))  # choosing a name creates no file

    def test_overwrite_question_only_under_confirm_overwrite(self):
        make_files(self.root, "keep/existing.txt")
        plain = os.path.join(self.root, "keep", "existing.txt").encode()
        # A Latin-1 name in a UTF-8 folder, answered byte for byte.
        folder = os.path.join(self.root, "caf\u00e9").encode()
        os.mkdir(folder)
        latin1 = os.path.join(folder, b"caf\xe9.txt")
        with open(latin1, "wb") as file:
            file.write(b"x")
        # The key that answers the question; None: no --confirm-overwrite, so no question. Escape declines it,
        # and the chooser is then cancelled.
        cases = [
            ("without --confirm-overwrite", plain, None),
            ("replace", plain, "alt+r"),
            ("declined, then cancelled", plain, "Escape"),
            ("a name that is not UTF-8: replace", latin1, "alt+r"),
            ("a name that is not UTF-8: declined, then cancelled", latin1, "Escape"),
        ]
        for name, existing, answer in cases:
            with self.subTest(name):
                confirm = [] if answer is None else ["--confirm-overwrite"]
                run, window = self.start_saving(*confirm, "--filename", existing)
                self.server.key("Return")
                if answer is not None:
                    question = run.window(count=2)
                    self.server.focus(question)
                    self.server.key(answer)
                if answer == "Escape":
                    self.assertDeclined(run, window)
                    self.server.focus(window)
                    self.server.key("Escape")
                    self.assertEnds(run, 1)
                else:
                    self.assertEnds(run, 0, existing + b"\n")
        for existing in (plain, latin1):
            with open(existing, "rb") as file:
                self.assertEqual(file.read(), b"x")

    def test_open_with_nothing_chosen(self):
        folder = os.path.join(self.root, "void")
        os.mkdir(folder)
        run, window = self.start("--file-selection", "--filename", folder)
        # The chooser itself refuses to accept while nothing is chosen: neither key ends the run.
        self.server.key("Return")
        self.server.key("alt+o")
        self.server.handled(window, run.process)
        self.assertIsNone(run.process.poll())
        self.server.close(window)
        self.assertEnds(run, 1)

    def test_path_that_is_not_utf8_is_printed_byte_for_byte(self):
        folder = os.path.join(self.root, "raw").encode()
        os.mkdir(folder)
        name = os.path.join(folder, b"caf\xe9 \xff.txt")
        with open(name, "wb") as file:
            file.write(b"x")
        run, _ = self.start_selected("--file-selection", "--filename", name)
        self.server.key("Return")
        self.assertEnds(run, 0, name + b"\n")

    def test_folder_chosen(self):
        make_files(self.root, "projects/alpha/readme.txt")
        folder = os.path.join(self.root, "projects", "alpha")
        run, window = self.start("--file-selection", "--directory", "--filename", folder)
        self.assertEqual(self.server.title(window), "Select a file")
        self.server.key("alt+o")
        self.assertEnds(run, 0, folder.encode() + b"\n")


class Entry(ChooserTestCase):
    def test_typed_text_accepted_with_enter(self):
        cases = [
            (["--text", "Name:"], "Ada Lovelace", b"Ada Lovelace\n"),
            (["--entry-text", "guest"], "", b"guest\n"),
            (["--entry-text", "guest"], "root", b"root\n"),   # the focused field's text is selected: typing replaces it
            ([], "", b"\n"),
            (["--hide-text", "--text", "Password:"], "s3cret_pw", b"s3cret_pw\n"),
            (["--entry-text", "a\\nb"], "", b"a\\nb\n"),       # no escapes in the field's text
        ]
        for args, typed, out in cases:
            with self.subTest(args=args, typed=typed):
                run, window = self.start("--entry", *args)
                self.assertEqual(self.server.title(window), "Add a new entry")
                if typed:
                    self.server.type_text(typed)
                self.server.key("Return")
                self.assertEnds(run, 0, out)

    def test_tab_moves_to_cancel_then_to_ok(self):
        for keys, status, out in ((["Tab"], 1, b""), (["Tab", "Tab"], 0, b"kept\n")):
            with self.subTest(keys=keys):
                run, _ = self.start("--entry", "--entry-text", "kept")
                for key in keys + ["Return"]:
                    self.server.key(key)
                self.assertEnds(run, status, out)

    def test_answer_reaches_a_pipe(self):
        run = self.run_shell('{ "$0" "$@"; echo "status $?" >&2; } | cat', "--entry", "--entry-text", "piped")
        self.server.focus(run.window())
        self.server.key("Return")
        self.assertEqual(run.finish(), (0, b"piped\n", b"status 0\n"))

    def test_answer_that_cannot_be_written(self):
        cases = [
            ('exec "$0" "$@" >&-', b"QOR-dialogs: cannot write the answer: Bad file descriptor\n"),
            ('exec "$0" "$@" >/dev/full', b"QOR-dialogs: cannot write the answer: No space left on device\n"),
        ]
        for script, message in cases:
            with self.subTest(script=script):
                run = self.run_shell(script, "--entry", "--entry-text", "lost")
                self.server.focus(run.window())
                self.server.key("Return")
                self.assertEqual(run.finish(), (255, b"", message))


class Scale(ChooserTestCase):
    def test_value_accepted_with_enter(self):
        cases = [
            (["--value", "5"], ["Right", "Right", "Page_Down", "Left"], b"16\n"),
            (["--value", "5", "--step", "2"], ["Right", "Page_Down"], b"27\n"),
            (["--value", "5", "--step", "2"], ["Page_Up"], b"0\n"),
            (["--value", "5"], ["Down", "Down", "Up"], b"6\n"),  # on a horizontal scale Down raises
            (["--value", "50"], ["Page_Up"], b"40\n"),
            (["--min-value", "-3", "--max-value", "7"], ["End"], b"7\n"),
            (["--min-value", "-3", "--max-value", "7", "--value", "4"], ["Home"], b"-3\n"),
            (["--max-value", "1e12"], ["End"], b"1000000000000\n"),
            (["--min-value", "-1e19", "--max-value", "0", "--value", "-5"], ["Home"], b"-10000000000000000000\n"),
            # Untouched: the value given, truncated toward zero and held inside the range.
            (["--min-value", "0", "--max-value", "10", "--value", "2.7"], [], b"2\n"),
            (["--min-value", "-10", "--max-value", "10", "--value", "-2.7"], [], b"-2\n"),
            (["--value", "50", "--max-value", "10"], [], b"10\n"),      # outside the range: the nearer end
            (["--value", "-4", "--min-value", "1"], [], b"1\n"),
            ([], [], b"0\n"),
        ]
        for args, keys, out in cases:
            with self.subTest(args=args, keys=keys):
                run, window = self.start("--scale", *args)
                self.assertEqual(self.server.title(window), "Select a value")
                for key in keys:
                    self.server.key(key)
                self.server.key("Return")
                self.assertEnds(run, 0, out)

    def test_numbers_that_make_no_slider(self):
        cases = [
            (["--max-value", "inf"], b"QOR-dialogs: --max-value must be a finite number\n"),
            (["--value", "nan"], b"QOR-dialogs: --value must be a finite number\n"),
            (["--min-value", "5", "--max-value", "1"],
             b"QOR-dialogs: --min-value must not be greater than --max-value\n"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                run = self.run_program("--scale", *args)
                self.assertEnds(run, 255, b"", message)
                self.assertEqual(self.server.windows_of(run.process.pid), [])


class Declining(ChooserTestCase):
    """Every way of not accepting ends the file chooser, the entry and the scale with nothing printed."""

    def setUp(self):
        root = self.temporary_directory()
        make_files(root, "some/file.txt")
        self.chosen = os.path.join(root, "some", "file.txt")

    def test_keys_and_closing(self):
        cases = [
            ("file selection: Escape", ["--file-selection", "--filename", self.chosen], ["Escape"]),
            ("file selection: closed", ["--file-selection", "--filename", self.chosen], ["close"]),
            ("entry: Escape", ["--entry", "--entry-text", "kept"], ["Escape"]),
            ("entry: Cancel by its access key", ["--entry", "--cancel-label", "_Stop"], ["alt+s"]),
            ("entry: closed", ["--entry", "--entry-text", "kept"], ["close"]),
            ("scale: Escape after a move", ["--scale", "--value", "3"], ["Right", "Escape"]),
            ("scale: closed", ["--scale"], ["close"]),
        ]
        for name, args, keys in cases:
            with self.subTest(name):
                run, window = self.start(*args)
                for key in keys:
                    if key == "close":
                        self.server.close(window)
                    else:
                        self.server.key(key)
                self.assertEnds(run, 1)



if __name__ == "__main__":
    main()
