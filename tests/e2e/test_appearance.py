#!/usr/bin/python3
"""The parent application's look on a real X server: colours from its stylesheets on the screen, its logo
as the window icon, and GTK's theme set with a single parse that leaves the same pixels."""

import os
import shutil
import unittest

from pixels import Screen, png
from xsession import X11TestCase, main

FIXTURE_PROGRAM = os.environ.get("QOR_DIALOGS_FIXTURE", "")
FIXTURE_BASE = os.environ.get("QOR_FIXTURE_BASE", "")
THEME_PROBE = os.environ.get("QOR_THEME_PROBE", "")


def differing_pixels(first, second):
    """How many pixels two captures differ in; every pixel when their sizes differ."""
    if first[:2] != second[:2]:
        return max(first[0] * first[1], second[0] * second[1])
    a, b = first[2], second[2]
    return sum(1 for i in range(0, len(a), 4) if a[i:i + 3] != b[i:i + 3])


@unittest.skipUnless(FIXTURE_PROGRAM and FIXTURE_BASE, "run through meson test")
class ParentApplicationLook(X11TestCase):
    """The fixture build reads its installation from FIXTURE_BASE, which each case fills anew."""

    # The dialog's own background, away from its text and buttons.
    SAMPLE = (3, 3)

    def setUp(self):
        shutil.rmtree(FIXTURE_BASE, ignore_errors=True)
        os.makedirs(os.path.join(FIXTURE_BASE, "themes"))
        os.makedirs(os.path.join(FIXTURE_BASE, "images"))
        self.addCleanup(shutil.rmtree, FIXTURE_BASE, True)
        self.settings_dir = self.temporary_directory()
        self.screen = Screen(self.server)

    def write(self, relative, content):
        path = os.path.join(FIXTURE_BASE, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(content.encode() if isinstance(content, str) else content)

    def show(self, *args):
        """Runs the fixture build and closes its window; returns the window's capture and its icons."""
        run = self.run_command([FIXTURE_PROGRAM, "--info", "--text", "Looks like home", *args],
                               env={"QOR_SETTINGS": self.settings_dir}, unset=("GTK_THEME",))
        window = run.window()
        capture = self.screen.settled_capture(window)
        icons = self.screen.icons(window)
        self.server.close(window)
        self.assertEnds(run, 1)  # closed by the window manager's request; nothing on either stream
        return capture, icons

    def test_generated_colours_reach_the_shared_stylesheet(self):
        self.write("options", "[General]\nTheme=Default\n[GUI]\n[Theme Colors]\nBackground=10;120;200\n")
        # The unit-less size is deprecated: GTK loads it with a notice that must not reach stderr.
        self.write("themes/_QOR.css", ".background { background-color: @QOR-bg; }\n.qor-unused { font-size: 12; }\n")
        capture, _ = self.show()
        self.assertEqual(self.screen.pixel(capture, *self.SAMPLE), (10, 120, 200))

    def test_theme_stylesheet_stands_alone(self):
        self.write("options", "[General]\nTheme=Blue\n[GUI]\n[Theme Colors]\nBackground=10;120;200\n")
        self.write("themes/_QOR.css", ".background { background-color: @QOR-bg; }\n")
        self.write("themes/Blue.css", ".background { background-color: rgb(200, 30, 40); }\n")
        capture, _ = self.show()
        self.assertEqual(self.screen.pixel(capture, *self.SAMPLE), (200, 30, 40))

    def test_faulty_shared_stylesheet_leaves_dark_adwaita_and_says_nothing(self):
        plain, _ = self.show()
        self.write("options", "[General]\n[GUI]\n[Theme Colors]\nBackground=10;120;200\n")
        self.write("themes/_QOR.css", ".background { background-color: @QOR-bg; }\nlabel { color: ; }\n")
        faulty, _ = self.show()
        self.assertEqual(self.screen.pixel(faulty, *self.SAMPLE), self.screen.pixel(plain, *self.SAMPLE))
        self.assertLess(sum(self.screen.pixel(plain, *self.SAMPLE)), 3 * 80)  # the dark variant

    def test_logo_files_become_the_window_icon(self):
        self.write("images/QOR-logo-16.png", png(16, 16, (250, 0, 0, 255)))
        self.write("images/QOR-logo-24.png", b"\x89PNG\r\n\x1a\n not really")
        self.write("images/QOR-logo-48.png", png(48, 48, (0, 250, 0, 255)))
        _, icons = self.show()
        self.assertEqual(icons, [(16, 16, (250, 0, 0, 255)), (48, 48, (0, 250, 0, 255))])

    def test_no_logo_no_icon_of_ours(self):
        _, icons = self.show()
        self.assertEqual(icons, [])


@unittest.skipUnless(THEME_PROBE, "run through meson test")
class ThemeParsedOnce(X11TestCase):
    """Setting the theme with one parse must leave what setting it the plain way leaves, pixel for pixel."""

    def probe(self, how, theme=None):
        run = self.run_command([THEME_PROBE, how], env={} if theme is None else {"GTK_THEME": theme},
                               unset=("GTK_THEME",))
        window = run.window()
        capture = Screen(self.server).settled_capture(window)
        self.server.close(window)
        status, out, err = run.finish()
        self.assertEqual((status, out, err), (1, b"Adwaita 1\n", b""))
        return capture

    def test_same_pixels_as_the_plain_order(self):
        shots = {}
        for theme in (None, "HighContrast"):
            for how in ("naive", "once"):
                with self.subTest(theme=theme, how=how):
                    shots[(theme, how)] = self.probe(how, theme)
        for theme in (None, "HighContrast"):
            with self.subTest(theme=theme):
                self.assertEqual(differing_pixels(shots[(theme, "once")], shots[(theme, "naive")]), 0)
        # The user's GTK_THEME still shows: the two themes do not look alike.
        self.assertGreater(differing_pixels(shots[(None, "once")], shots[("HighContrast", "once")]), 1000)


if __name__ == "__main__":
    main()
