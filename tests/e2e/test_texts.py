#!/usr/bin/python3
"""Texts as scripts pass them: a command's whole output as the message, words longer than the screen, bytes
that are not UTF-8, font sizes at Pango's limits. Whatever the text, the dialog fits the work area, answers,
keeps to its timeout and leaves standard error empty; a short message looks exactly as the toolkit draws it."""

import os
import subprocess
import tempfile

from Xlib import X, Xatom

from a11y_session import AccessibilityTestCase
from pixels import Screen
from session import XServer, wait_for
from xsession import X11TestCase, main

REFERENCE = os.environ.get("QOR_MESSAGE_REFERENCE", "")
SCREEN = (0, 0, 1280, 1024)
INVALID = b"bad \xff\xfe bytes"


def build_output(lines):
    """What `make 2>&1` prints: lines of 27 characters and a newline (4,000 of them are 112 KB)."""
    return "\n".join(f"src/part{n % 97}.c:{n}: warning".ljust(27, ".") for n in range(lines))


class FittingTestCase(X11TestCase):
    def assertInside(self, window, area):
        x, y, width, height = self.server.geometry(window)
        left, top, area_width, area_height = area
        self.assertTrue(left <= x and top <= y and x + width <= left + area_width and y + height <= top + area_height,
                        f"the window {width}x{height}+{x}+{y} is not inside {area_width}x{area_height}+{left}+{top}")

    def run_inside(self, args, area=SCREEN, stdin=subprocess.DEVNULL):
        """Starts the program and checks that its window maps inside the area."""
        run = self.run_program(*args, stdin=stdin)
        window = run.window()
        self.assertInside(window, area)
        return run, window


class TallAndWideTexts(FittingTestCase):
    def test_a_command_output_as_the_message_fits_and_answers(self):
        text = build_output(4000)
        for how in ("Return", "a click on OK"):
            with self.subTest(how):
                run, window = self.run_inside(["--error", "--text", text])
                if how == "Return":
                    self.server.focus(window)
                    self.server.key("Return")
                else:
                    _, _, width, height = self.server.geometry(window)
                    self.server.click(window, width // 2, height - 12)  # OK fills the bottom row
                self.assertEnds(run, 0)

    def test_the_timeout_ends_huge_texts_on_time(self):
        # Hang guards, not measurements: laying the whole message out first took many minutes, and so did
        # breaking a word of these lengths into lines.
        word = "x" * 32768
        cases = [
            ("a message of 40000 lines", ["--info", "--text", "\n".join("x" * 40000)], None),
            ("a word as the entry's label", ["--entry", "--text", word], None),
            ("a word as a progress label line", ["--progress", "--text", "x"], f"#{word}\n"),
        ]
        for name, args, line in cases:
            with self.subTest(name):
                read_end, write_end = os.pipe()
                run = self.run_program(*args, "--timeout", "1", stdin=read_end)
                os.close(read_end)
                self.addCleanup(os.close, write_end)
                if line is not None:
                    os.write(write_end, line.encode())
                run.window()
                self.assertEnds(run, 5)

    def test_long_words_and_lines_stay_inside_the_screen(self):
        url = "https://example.com/" + "a" * 250
        cases = [
            ["--entry", "--text", url],
            ["--info", "--text", "x" * 10000],
            ["--question", "--no-wrap", "--text", "word " * 3000],
            ["--scale", "--text", "/very/long/path/name" * 20],
            ["--progress", "--no-wrap", "--text", "\\n".join(["a line that does not wrap " * 20] * 100)],
            ["--list", "--text", build_output(4000), "--column", "A", "a", "b"],
            ["--entry", "--no-wrap", "--text", build_output(4000)],
        ]
        for args in cases:
            with self.subTest(args[:2]):
                run, window = self.run_inside(args)
                self.server.close(window)
                self.assertEnds(run, 1)

    def test_a_progress_label_longer_than_the_dialog_keeps_its_width(self):
        read_end, write_end = os.pipe()
        run = self.run_program("--progress", "--text", "Copying", stdin=read_end)
        os.close(read_end)
        self.addCleanup(lambda: os.close(write_end) if write_end is not None else None)
        window = run.window()
        _, _, width, height = self.server.geometry(window)
        lines = {"path": "/very/long/path/name" * 16, "token": "x" * 330, "many lines": "\\n".join(["line"] * 4000)}
        for name, line in lines.items():
            with self.subTest(name):
                os.write(write_end, f"# {line}\n".encode())
                wait_for(lambda: self.server.geometry(window)[3] > height, "the label took the line")
                self.assertEqual(self.server.geometry(window)[2], width)
                self.assertInside(window, SCREEN)
                os.write(write_end, b"# Copying\n")
                wait_for(lambda: self.server.geometry(window)[3] == height, "the dialog back at its height")
        self.server.close(window)
        self.assertEnds(run, 1)


def reading(pid):
    """Whether the program's thread that reads standard input is still there."""
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as name:
                if name.read().strip() == "qor-stdin":
                    return True
        except OSError:  # the thread has just ended
            pass
    return False


def differing_pixels(first, second, width, rows=None):
    """How many of the first `width` pixels of each row differ, over the first `rows` rows (all that both
    captures have by default)."""
    rows = min(first[1], second[1], rows or first[1])
    count = 0
    for y in range(rows):
        a = first[2][y * first[0] * 4:(y * first[0] + width) * 4]
        b = second[2][y * second[0] * 4:(y * second[0] + width) * 4]
        count += sum(1 for i in range(0, len(a), 4) if a[i:i + 3] != b[i:i + 3])
    return count


class LongMessageLook(X11TestCase):
    """The scrolled text looks like the label it replaces, and takes the keys a label would."""

    def capture(self, text):
        run = self.run_program("--info", "--text", text)
        window = run.window()
        capture = Screen(self.server).settled_capture(window)
        self.server.close(window)
        self.assertEnds(run, 1)
        return capture

    def test_drawn_as_its_label_would_be(self):
        # Forty lines fit, in the label; the same forty lines begin the text of four thousand, in the view.
        label = self.capture(build_output(40))
        run = self.run_program("--info", "--text", build_output(4000))
        window = run.window()
        screen = Screen(self.server)
        differing = [None]

        def alike():
            view = screen.capture(window)
            differing[0] = differing_pixels(label, view, min(label[0], view[0]), rows=300)
            return differing[0] == 0
        wait_for(alike, lambda: f"the view drawn as the label is ({differing[0]} pixels differ)")
        self.server.close(window)
        self.assertEnds(run, 1)

    def test_keys_scroll_the_text_and_return_answers(self):
        run = self.run_program("--info", "--text", build_output(4000))
        window = run.window()
        self.server.focus(window)
        screen = Screen(self.server)
        top = screen.settled_capture(window)
        _, _, width, height = self.server.geometry(window)
        self.server.click(window, width // 2, height // 2)  # into the text, which takes the keys from then on
        self.server.key("Page_Down")
        wait_for(lambda: differing_pixels(top, screen.capture(window), top[0]) > 1000, "the text scrolled")
        self.server.key("Return")
        self.assertEnds(run, 0)


class ShortMessages(X11TestCase):
    """A message that fits is the toolkit's own message label, unchanged to the pixel."""

    def shot(self, run):
        window = run.window()
        shot = Screen(self.server).settled_capture(window)
        self.server.close(window)
        self.assertEnds(run, 1)
        return shot

    def test_pixels_of_the_toolkits_message_dialog(self):
        if not REFERENCE:
            self.skipTest("QOR_MESSAGE_REFERENCE is not set; run through meson test")
        paragraph = ("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt "
                     "ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation.")
        cases = [
            ["--info", "--text", "The backup has finished."],
            ["--question", "--text", "Delete <b>3</b> files?\\nThey are gone for good."],
            ["--warning", "--title", "Backup", "--text", paragraph],
            ["--error", "--no-wrap", "--text", "A line that is not wrapped, 1 < 2"],
            ["--info", "--text", "\n".join(f"line {n}" for n in range(30))],
        ]
        for args in cases:
            with self.subTest(args[0], text=args[-1][:30]):
                reference = self.shot(self.run_command([REFERENCE, *args]))
                ours = self.shot(self.run_program(*args))
                self.assertEqual(reference[:2], ours[:2])
                self.assertEqual(differing_pixels(reference, ours, ours[0]), 0)


    def test_a_message_has_one_weight_whether_or_not_it_is_markup(self):
        # Each pair shows the same characters, the first as markup and the second as plain text: a text that
        # does not parse as markup, or any text under --no-markup.
        cases = [
            (["--info", "--text", "Salt &amp; pepper"], ["--info", "--text", "Salt & pepper"]),
            (["--info", "--text", "Salt and pepper"], ["--info", "--no-markup", "--text", "Salt and pepper"]),
            (["--question", "--text", "Tom &amp; Jerry?\\nBoth of them."],
             ["--question", "--text", "Tom & Jerry?\\nBoth of them."]),
        ]
        for markup, plain in cases:
            with self.subTest(plain=plain[1:]):
                as_markup = self.shot(self.run_program(*markup))
                as_plain = self.shot(self.run_program(*plain))
                self.assertEqual(as_markup[:2], as_plain[:2])
                self.assertEqual(differing_pixels(as_markup, as_plain, as_markup[0]), 0)


class WindowManagerWorkArea(FittingTestCase):
    """A work area smaller than the screen, as a window manager with panels announces it."""

    AREA = (100, 120, 900, 700)

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        x = cls.server.x
        root = cls.server.root
        check = root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent, override_redirect=1)
        atom = x.intern_atom
        check.change_property(atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW, 32, [check.id])
        root.change_property(atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW, 32, [check.id])
        root.change_property(atom("_NET_SUPPORTED"), Xatom.ATOM, 32,
                             [atom("_NET_WORKAREA"), atom("_NET_CURRENT_DESKTOP")])
        root.change_property(atom("_NET_CURRENT_DESKTOP"), Xatom.CARDINAL, 32, [0])
        root.change_property(atom("_NET_WORKAREA"), Xatom.CARDINAL, 32, list(cls.AREA))
        x.sync()

    def test_texts_fit_the_work_area(self):
        cases = [
            ["--info", "--text", build_output(4000)],
            ["--entry", "--text", "https://example.com/" + "a" * 250],
            ["--info", "--no-wrap", "--text", "word " * 3000],
        ]
        for args in cases:
            with self.subTest(args[:2]):
                run, window = self.run_inside(args, area=self.AREA)
                self.server.close(window)
                self.assertEnds(run, 1)


class QuietStandardError(X11TestCase):
    """Every text option with bytes that are not UTF-8 or sizes beyond Pango's: shown, and nothing on stderr."""

    def settings_with_font_size(self, size):
        directory = self.temporary_directory()
        with open(os.path.join(directory, "options"), "w") as options:
            options.write(f"[General]\nTheme=Default\n[GUI]\nFontSize={size}\n")
        return {"QOR_SETTINGS": directory}

    def test_nothing_on_standard_error(self):
        bad = INVALID
        huge = '<span size="2147483647">huge</span> text'
        nested = "<big>" * 5000 + "deep" + "</big>" * 5000
        long_label = "_" + "x" * 6000  # a button as wide as that would be wider than any window can be
        cases = [
            (["--info", "--text", bad], None, None),
            (["--question", "--title", bad, "--text", bad, "--ok-label", bad, "--cancel-label", bad], None, None),
            (["--entry", "--title", bad, "--text", bad, "--entry-text", bad, "--ok-label", bad], None, None),
            (["--scale", "--text", bad, "--cancel-label", bad], None, None),
            (["--list", "--text", bad, "--column", bad, "--column", b"B", bad, b"row"], None, None),
            (["--progress", "--text", bad], b"# " + bad + b"\n50\n", None),
            (["--file-selection", "--title", bad, "--ok-label", bad, "--cancel-label", bad], None, None),
            (["--info", "--text", huge], None, None),
            (["--info", "--text", '<span size="100000000%">percent</span>'], None, None),
            (["--entry", "--text", '<span font="Sans 2147483647">font</span>'], None, None),
            (["--question", "--text", '<span font="Sans 2000000px">pixels</span>'], None, None),
            (["--warning", "--text", nested], None, None),
            (["--progress", "--text", "x"], f"# {huge}\n# {nested}\n".encode(), None),
            (["--question", "--text", "hi", "--ok-label", long_label, "--cancel-label", long_label], None, None),
            (["--file-selection", "--ok-label", long_label], None, None),
            (["--info", "--text", "hi"], None, 2147483647),
            (["--entry", "--text", "hi"], None, 2147483647),
            (["--file-selection"], None, 2147483647),
        ]
        for args, lines, font_size in cases:
            with self.subTest(args[0], text=repr(args[1:])[:60], font_size=font_size):
                env = None if font_size is None else self.settings_with_font_size(font_size)
                stdin = subprocess.DEVNULL
                if lines is not None:
                    read_end, write_end = os.pipe()
                    os.write(write_end, lines)
                    os.close(write_end)
                    stdin = read_end
                run = self.run_program(*args, env=env, stdin=stdin, cwd=self.temporary_directory())
                if lines is not None:
                    os.close(stdin)
                window = run.window()
                if lines is not None:
                    wait_for(lambda: not reading(run.process.pid), "the dialog read its input to the end")
                Screen(self.server).settled_capture(window)  # drawn, with what it read
                self.server.close(window)
                self.assertEnds(run, 1)


class LongMessageAccessibility(AccessibilityTestCase):
    @classmethod
    def setUpClass(cls):
        # The accessibility bus is announced on the display that its launcher starts on, where the reader looks
        # for it first: on the display that every test file shares, another file's bus would be found instead.
        cls.bus_display = XServer()
        os.environ["DISPLAY"] = cls.bus_display.name
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.bus_display.stop()

    def test_a_screen_reader_reads_the_whole_message(self):
        text = build_output(4000)
        run = self.run_accessible("--info", "--text", text)
        tree = self.tree(run, lambda t: any(node.text == text for node in t.find("text")))
        self.assertTrue(tree.find("push button"))
        self.server.close(self.server.wait_window(run.process))
        self.assertEnds(run, 1)


if __name__ == "__main__":
    main()
