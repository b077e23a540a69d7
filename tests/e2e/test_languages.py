#!/usr/bin/python3
"""Dialogs in the user's language, and what a script reads from them, which no language changes.

Every run here is of the fixture build, which finds the translations in the build tree.
"""

import os
import shutil
import subprocess
import tempfile

import xsession
from a11y_session import AccessibilityTestCase
from xsession import X11TestCase, main

# The runs of the shared helpers start xsession.PROGRAM: here, the fixture build.
xsession.PROGRAM = os.environ.get("QOR_DIALOGS_FIXTURE", "")
# NOTE: the accessibility bus launcher publishes its bus on the root window of $DISPLAY, where the AT-SPI
# client looks before it asks the session bus. The test command's display is shared with the other test
# files, which run at the same time with buses of their own; without it, the launcher and the client of
# this file meet on its private session bus alone. Every run is given its own server's display.
os.environ.pop("DISPLAY", None)

GERMAN = "de_DE.UTF-8"  # translated by both catalogues; a decimal comma and "." grouping
ARABIC = "ar_EG.UTF-8"  # written right to left
SERBIAN_LATIN = "sr_RS@latin"  # a modifier that picks the Latin script over the language's Cyrillic
ENGLISH = "C.UTF-8"

_account = None


def setUpModule():
    available = subprocess.run(["locale", "-a"], stdout=subprocess.PIPE, text=True, check=True).stdout.split()
    missing = [name for name in (GERMAN, ARABIC, SERBIAN_LATIN) if name.replace(".UTF-8", ".utf8") not in available]
    if missing:
        raise AssertionError(f"locales {missing} are not generated: tools/ensure-locales makes them")
    global _account
    _account = tempfile.mkdtemp(prefix="qor-e2e-account-")


def tearDownModule():
    shutil.rmtree(_account, ignore_errors=True)


def in_locale(name, **more):
    """The environment of a user of that locale, whatever the test runner's own; the file chooser keeps what it
    remembers in an account of the test's own."""
    return dict({"LC_ALL": name, "LANGUAGE": "", "GSETTINGS_BACKEND": "memory",
                 "XDG_DATA_HOME": os.path.join(_account, "data"),
                 "XDG_CONFIG_HOME": os.path.join(_account, "config"),
                 "XDG_CACHE_HOME": os.path.join(_account, "cache")}, **more)


def button_keys(tree):
    return {button.name: button.actions.get("click") for button in tree.find("push button")}


class GermanTitles(X11TestCase):
    def test_every_default_title_is_german_and_the_scripts_title_stays_as_given(self):
        cases = [
            (["--info"], "Information"),
            (["--warning"], "Warnung"),
            (["--error"], "Fehler"),
            (["--question"], "Frage"),
            (["--progress"], "Fortschritt"),
            (["--file-selection"], "Datei auswählen"),
            (["--file-selection", "--save"], "Datei zum Speichern auswählen"),
            (["--entry"], "Neuen Eintrag hinzufügen"),
            (["--list", "--column", "Name", "a"], "Elemente aus der Liste auswählen"),
            (["--scale"], "Wert auswählen"),
            (["--warning", "--title", "Warning"], "Warning"),
        ]
        for args, title in cases:
            with self.subTest(args=args):
                run = self.run_program(*args, env=in_locale(GERMAN))
                window = run.window()
                self.assertEqual(self.server.title(window), title)
                self.server.close(window)
                self.assertEnds(run, 1)


class GermanButtons(AccessibilityTestCase):
    def close_and_expect(self, run, status):
        self.server.close(self.server.wait_window(run.process))
        self.assertEnds(run, status)

    def test_gtks_words_with_their_access_keys_and_the_scripts_words_as_given(self):
        cases = [
            # The message is the script's own text: never translated, even when it is one of ours.
            (["--question", "--text", "Question"], "Frage", {"Nein": "<Alt>n", "Ja": "<Alt>j"}),
            (["--question", "--ok-label", "_Continue", "--cancel-label", "_Stop"], "Frage",
             {"Stop": "<Alt>s", "Continue": "<Alt>c"}),
            (["--error", "--text", "Disk full"], "Fehler", {"OK": "<Alt>o"}),
        ]
        for args, title, buttons in cases:
            with self.subTest(args=args):
                run = self.run_accessible(*args, env=in_locale(GERMAN))
                tree = self.tree(run, lambda t: len(t.find("push button")) == len(buttons))
                self.assertEqual([alert.name for alert in tree.find("alert")], [title])
                self.assertEqual(button_keys(tree), buttons)
                if "--text" in args:
                    self.assertIn(args[args.index("--text") + 1], [label.text for label in tree.find("label")])
                self.close_and_expect(run, 1)

    def test_entry_cancel_and_ok(self):
        run = self.run_accessible("--entry", "--text", "Name:", env=in_locale(GERMAN))
        tree = self.tree(run, lambda t: len(t.find("push button")) == 2)
        self.assertEqual(button_keys(tree), {"Abbrechen": "<Alt>a", "OK": "<Alt>o"})
        self.close_and_expect(run, 1)

    def test_file_chooser_speaks_one_language(self):
        cases = [([], {"Abbrechen": "<Alt>a", "Öffnen": "<Alt>f"}),
                 (["--save"], {"Abbrechen": "<Alt>a", "Speichern": "<Alt>s"})]
        for args, ours in cases:
            with self.subTest(args=args):
                run = self.run_accessible("--file-selection", *args, env=in_locale(GERMAN))
                tree = self.tree(run, lambda t: set(ours) <= set(button_keys(t)))
                keys = button_keys(tree)
                self.assertEqual({name: keys[name] for name in ours}, ours)
                self.assertFalse({"Cancel", "Open", "Save"} & set(keys))
                self.close_and_expect(run, 1)


class RightToLeft(AccessibilityTestCase):
    def buttons_from_the_left(self, run, count):
        """The names of the run's push buttons in the order they stand on the screen, once laid out."""
        pyatspi = self.pyatspi
        found = []

        def laid_out(_tree):
            found.clear()
            for app in pyatspi.Registry.getDesktop(0):
                if app is None or app.get_process_id() != run.process.pid:
                    continue
                stack = [app]
                while stack:
                    accessible = stack.pop()
                    if accessible.getRoleName() == "push button":
                        box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                        found.append((box.x, box.width, accessible.name))
                    stack.extend(child for child in accessible if child is not None)
            return len(found) == count and all(width > 0 for _, width, _ in found)

        self.tree(run, laid_out)
        return [name for _, _, name in sorted(found)]

    def test_arabic_title_over_gtks_arabic_buttons(self):
        run = self.run_accessible("--question", "--text", "Go on?", env=in_locale(ARABIC))
        tree = self.tree(run, lambda t: len(t.find("push button")) == 2)
        self.assertEqual([alert.name for alert in tree.find("alert")], ["\u0633\u0624\u0627\u0644"])  # "Question"
        self.assertEqual(set(button_keys(tree)), {"\u0644\u0627", "\u0646\u0639\u0645"})  # GTK's "No" and "Yes"
        window = self.server.wait_window(run.process)
        self.assertEqual(self.server.title(window), "\u0633\u0624\u0627\u0644")
        self.server.close(window)
        self.assertEnds(run, 1)

    def test_arabic_mirrors_the_dialog(self):
        for locale, order in [(ENGLISH, ["Refuse", "Accept"]), (ARABIC, ["Accept", "Refuse"])]:
            with self.subTest(locale=locale):
                run = self.run_accessible("--question", "--text", "Go on?", "--ok-label", "Accept",
                                          "--cancel-label", "Refuse", env=in_locale(locale))
                self.assertEqual(self.buttons_from_the_left(run, 2), order)
                self.server.close(self.server.wait_window(run.process))
                self.assertEnds(run, 1)


class ScriptOfAModifier(AccessibilityTestCase):
    def test_the_modifiers_script_in_our_title_and_gtks_buttons(self):
        run = self.run_accessible("--question", "--text", "Go on?", env=in_locale(SERBIAN_LATIN))
        tree = self.tree(run, lambda t: len(t.find("push button")) == 2)
        # Not "Питање", "Не" and "Да" of the Serbian catalogues that the modifier falls back to.
        self.assertEqual([alert.name for alert in tree.find("alert")], ["Pitanje"])
        self.assertEqual(button_keys(tree), {"Ne": "<Alt>n", "Da": "<Alt>d"})
        self.server.close(self.server.wait_window(run.process))
        self.assertEnds(run, 1)


class WhatScriptsRead(X11TestCase):
    def start(self, *args, locale=GERMAN):
        return super().start(*args, env=in_locale(locale))

    def test_entry_answers_the_typed_bytes(self):
        run, _ = self.start("--entry", "--entry-text", "Größe: ")
        self.server.key("End")
        self.server.type_text("1.5,2\n")
        self.assertEnds(run, 0, "Größe: 1.5,2\n".encode())

    def test_scale_prints_plain_digits(self):
        run, _ = self.start("--scale", "--min-value", "0", "--max-value", "5000000", "--value", "1234567.9")
        self.server.key("Return")
        self.assertEnds(run, 0, b"1234567\n")

    def test_failures_usage_and_version_are_the_same_in_every_language(self):
        cases = [  # arguments, then the status and the start of standard output and of standard error
            (["--no-such-option"], 255, b"", b"QOR-dialogs: unknown option --no-such-option\n"),
            # Found only once the toolkit runs in the user's locale.
            (["--scale", "--min-value", "5", "--max-value", "1"], 255, b"",
             b"QOR-dialogs: --min-value must not be greater than --max-value\n"),
            (["--list"], 255, b"", b"QOR-dialogs: --list requires --column\n"),
            (["--help"], 0, b"Usage: QOR-dialogs ", b""),
            (["--version"], 0, b"QOR-dialogs\n", b""),
            ([], 255, b"", b"Usage: QOR-dialogs "),
        ]
        for args, status, out_start, err_start in cases:
            with self.subTest(args=args):
                german = self.run_program(*args, env=in_locale(GERMAN)).finish()
                self.assertEqual(german[0], status)
                self.assertTrue(german[1].startswith(out_start) and german[2].startswith(err_start), german)
                self.assertEqual(self.run_program(*args, env=in_locale(ENGLISH)).finish(), german)

    def test_an_answer_that_cannot_be_written_is_reported_in_english(self):
        run = self.run_shell('exec "$0" "$@" >&-', "--entry", env=in_locale(GERMAN))
        self.server.focus(run.window())
        self.server.key("Return")
        status, _, err = run.finish()
        self.assertEqual((status, err), (255, b"QOR-dialogs: cannot write the answer: Bad file descriptor\n"))


if __name__ == "__main__":
    main()
