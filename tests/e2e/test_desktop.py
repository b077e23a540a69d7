#!/usr/bin/python3
"""A person typing on a real desktop when a dialog appears: keys meant for another window never answer it,
whichever window had the keyboard, under X11 window managers that prevent focus stealing and under Wayland
compositors; while the keys are held back the dialog shows its buttons insensitive. A key a script presses
right after the dialog maps, with nobody typing, still acts at once; so does a person who reads, then answers."""

import signal
import subprocess

from Xlib import X

from desktop_session import MANAGERS, QUIET_MS, Desktop, DesktopTestCase, Lines
from pixels import Screen
from session import XServer, wait_for
from wayland_session import NestedCompositor
from xsession import PROGRAM, main

TYPED_LINE = len("ls -l \n")


def button_row(capture):
    """The bottom rows of a capture, where a dialog has its buttons."""
    width, height, data = capture
    rows = min(height, 48)
    return data[(height - rows) * width * 4:]


class TypingPerson(DesktopTestCase):
    def test_keys_typed_for_another_window_answer_nothing(self):
        # Return and Space among the keys: on the question and the message, either would press the default
        # button; on the entry, the text would replace the field's and Return accept it.
        question = (["--question", "--text", "Delete the backup?"], b"")
        cases = [(manager, question) for manager in MANAGERS]
        cases += [(manager, case) for manager in ("openbox", "xfwm4")
                  for case in ((["--info", "--text", "The backup is gone."], b""),
                               (["--entry", "--text", "Name:", "--entry-text", "kept"], b"kept\n"))]
        for manager, (args, answer) in cases:
            with self.subTest(manager, kind=args[0]), self.desktop(manager) as desktop:
                typist, lines, _ = desktop.start_typist(typing=True)
                wait_for(lambda: lines.count("key") > 0, "the person typing into the editor")
                run = self.run_program(desktop, *args)
                window = run.window()
                desktop.wait_in_front(window, run.process)
                typed = lines.count("typed")
                wait_for(lambda: lines.count("typed") >= typed + 2 * TYPED_LINE, "the person typing on into the dialog")
                held = Screen(desktop.server).capture(window)
                typist.kill()
                typist.wait()
                desktop.server.handled(window, run.process)
                self.assertTrue(desktop.in_front(window))
                # Once the keyboard has been quiet, the buttons are shown as they are, and the person's own key acts.
                wait_for(lambda: button_row(Screen(desktop.server).capture(window)) != button_row(held),
                         "the buttons shown insensitive while keys were held back, and sensitive after")
                desktop.key_after_quiet("Return")
                self.assertEnds(run, 0, answer)

    def test_a_dialog_put_behind_while_keys_were_held_back_comes_to_the_front_again(self):
        # The person clicks back into their window while the dialog holds their keys back (a window manager may
        # keep it behind from the first, as KWin does now and then): once the keyboard is quiet, the dialog asks
        # to be in front again, with the display's time of then.
        for manager in ("openbox", "xfwm4"):
            with self.subTest(manager), self.desktop(manager) as desktop:
                # Clear of the dialog, which comes up in the middle of the screen.
                typist, lines, editor = desktop.start_typist(typing=True, place=(20, 20))
                wait_for(lambda: lines.count("key") > 0, "the person typing into the editor")
                run = self.run_program(desktop, "--question", "--text", "Delete the backup?")
                window = run.window()
                desktop.wait_in_front(window, run.process)
                desktop.server.click(editor, 60, 60)
                wait_for(lambda: desktop.active() == editor.id, "the editor active again")
                typed = lines.count("key")
                wait_for(lambda: lines.count("key") >= typed + TYPED_LINE, "the person typing on into the editor")
                # The person stops typing; their window stays (gone, the window manager would hand the keyboard
                # to the dialog itself).
                typist.send_signal(signal.SIGSTOP)
                desktop.wait_in_front(window, run.process)
                desktop.key_after_quiet("Escape")
                self.assertEnds(run, 1)

    def test_a_key_just_before_the_dialog_counts_whatever_had_the_keyboard(self):
        # A key that answered the dialog before, or went to no window at all, is a person at the keyboard: a
        # second key moments later, right after the next dialog maps, is held back. Bare X leaves the keyboard
        # to whatever the last window gave it to.
        focus_kinds = {"the root window": lambda d: d.root, "PointerRoot": lambda d: X.PointerRoot,
                       "none": lambda d: X.NONE}
        for name, focus in focus_kinds.items():
            with self.subTest(focus=name), self.desktop() as desktop:
                self.second_key_held(desktop, focus)

    def second_key_held(self, desktop, focus):
        """A key, the dialog started, and a key right after it maps; made again while the dialog took so long
        to map that the keyboard had been quiet by then, which tells nothing."""
        for _ in range(20):
            desktop.x.set_input_focus(focus(desktop), X.RevertToNone, X.CurrentTime)
            desktop.x.sync()
            first = desktop.server_time()
            desktop.raw_key("Return")
            run = self.run_program(desktop, "--question", "--text", "Delete the originals?")
            window = run.window()
            wait_for(lambda: desktop.server.has_focus(window), "the dialog with the keyboard")
            desktop.raw_key("Return")
            apart = (desktop.server_time() - first) & 0xFFFFFFFF
            if apart < QUIET_MS - 50:
                desktop.server.handled(window, run.process)
                desktop.key_after_quiet("Escape")
                self.assertEnds(run, 1)
                return
            if run.process.poll() is None:
                desktop.key_after_quiet("Escape")
            run.finish()
        self.fail(f"the dialog never mapped within {QUIET_MS - 50} ms of a key")

    def test_a_scripted_key_right_after_the_map_acts_at_once(self):
        for manager in (None, "openbox", "xfwm4"):
            with self.subTest(manager or "no window manager"), self.desktop(manager) as desktop:
                for n in range(2):
                    run = self.run_program(desktop, "--question", "--text", f"Dialog {n + 1}")
                    window = run.window()
                    if manager:
                        desktop.wait_in_front(window, run.process)
                    # The keyboard quiet since the dialog before: the test gives a new program its first key so.
                    desktop.server.key("Return")
                    self.assertEnds(run, 0)


class WaylandTyping(DesktopTestCase):
    """A compositor shows each key to the window it gives the keyboard to and to no other: the dialog weighs the
    keys it gets against the moment the keyboard came to it."""

    def run_on(self, compositor, *args):
        """(run, trace lines) of the program on the compositor, its protocol read as it comes."""
        run = subprocess.Popen([PROGRAM, *args], env=compositor.environment({"WAYLAND_DEBUG": "client"}),
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(lambda: run.poll() is None and run.kill())
        trace = Lines(run.stderr)
        return run, trace

    def keyboard_came(self, run, trace):
        """The number of the trace's lines once the dialog has been given the keyboard."""
        def came():
            if run.poll() is not None:
                raise AssertionError(f"the program ended with {run.returncode}")
            lines = trace.all()
            entered = [i for i, line in enumerate(lines) if "wl_keyboard@" in line and ".enter(" in line]
            return entered[0] + 1 if entered else None
        return wait_for(came, "the dialog given the keyboard")

    def keys_seen(self, trace, since):
        return sum(1 for line in trace.all()[since:] if "wl_keyboard@" in line and ".key(" in line)

    def finish(self, run):
        out, err = run.communicate(timeout=60)
        noise = [line for line in err.splitlines() if line.strip() and not line.startswith(b"[")]
        return run.returncode, out, noise

    def test_keys_typed_for_another_window_answer_nothing(self):
        cases = [(["--question", "--text", "Delete the backup?"], "Escape", (1, b"")),
                 (["--entry", "--text", "Name:", "--entry-text", "kept"], "Return", (0, b"kept\n"))]
        for kind in ("weston", "sway"):
            for args, last, ending in cases:
                with self.subTest(kind, dialog=args[0]), XServer() as server, \
                        NestedCompositor(server, kind) as compositor:
                    desktop = Desktop(server)
                    self.addCleanup(desktop.stop)
                    server.focus(compositor.window)
                    editor = subprocess.Popen(["stdbuf", "-oL", "weston-eventdemo", "--log-key"],
                                              env=compositor.environment(), stdin=subprocess.DEVNULL,
                                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                    desktop.helpers.append(editor)
                    typed_into_editor = Lines(editor.stdout)
                    typist, _, _ = desktop.start_typist(typing=True)
                    wait_for(lambda: typed_into_editor.count("key") > 0, "the person typing into the editor")
                    run, trace = self.run_on(compositor, *args)
                    since = self.keyboard_came(run, trace)
                    # Return and Space among them: either would answer the dialog.
                    wait_for(lambda: run.poll() is not None or self.keys_seen(trace, since) >= 4 * TYPED_LINE,
                             "the person typing on into the dialog")
                    typist.kill()
                    typist.wait()
                    desktop.key_after_quiet(last)
                    status, out, noise = self.finish(run)
                    self.assertEqual((status, out), ending, "the keys typed for the editor answered the dialog")
                    self.assertEqual(noise, [])

    def test_a_person_who_reads_then_answers_is_not_held_back(self):
        for kind in ("weston", "sway"):
            with self.subTest(kind), XServer() as server, NestedCompositor(server, kind) as compositor:
                desktop = Desktop(server)
                self.addCleanup(desktop.stop)
                server.focus(compositor.window)
                run, trace = self.run_on(compositor, "--question", "--text", "Delete the backup?")
                self.keyboard_came(run, trace)
                desktop.key_after_quiet("Return")
                self.assertEqual(self.finish(run), (0, b"", []))


if __name__ == "__main__":
    main()
