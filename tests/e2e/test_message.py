#!/usr/bin/python3
"""Message and question dialogs, ended the ways a person ends them."""

import os
import pwd
import shutil

from xsession import X11TestCase, main


class MessageDialogs(X11TestCase):
    def test_question_keys_and_close(self):
        cases = [
            ("Return", 0),        # Yes is the default response
            ("Escape", 1),
            ("alt+y", 0),
            ("alt+n", 1),
            ("Tab space", 1),     # focus starts on Yes; Tab moves it to No
            ("Tab Tab space", 0),
            ("Left Return", 1),   # the arrows move the focus between the buttons too
            ("Left Right Return", 0),
        ]
        for keys, status in cases:
            with self.subTest(keys=keys):
                run = self.run_program("--question", "--text", "Delete <b>3</b> files?")
                window = run.window()
                self.assertEqual(self.server.title(window), "Question")
                self.server.focus(window)
                for key in keys.split():
                    self.server.key(key)
                self.assertEnds(run, status)

    def test_closing_the_window_declines(self):
        for kind in ("--question", "--info", "--warning", "--error"):
            with self.subTest(kind=kind):
                run = self.run_program(kind, "--text", "x")
                self.server.close(run.window())
                self.assertEnds(run, 1)

    def test_ok_accepts(self):
        for kind in ("--info", "--warning", "--error"):
            with self.subTest(kind=kind):
                run = self.run_program(kind, "--text", "done", "--ok-label", "_Fine")
                self.server.focus(run.window())
                self.server.key("alt+f")
                self.assertEnds(run, 0)

    def test_signal_death_is_seen_by_the_shell(self):
        run = self.run_program("--question")
        run.window()
        run.process.send_signal(15)
        status, out, _ = run.finish()
        self.assertEqual((status, out), (-15, b""))


class NoSessionBus(X11TestCase):
    """Without a session bus the program must not have D-Bus autolaunch one on the user's display: not for the
    accessibility bridge, nor for the file chooser's settings."""

    def test_no_bus_daemon_is_autolaunched(self):
        machine_id = ""
        for path in ("/etc/machine-id", "/var/lib/dbus/machine-id"):
            if os.path.exists(path):
                machine_id = open(path).read().strip()
                break
        if not machine_id or shutil.which("dbus-launch") is None:
            self.skipTest("D-Bus autolaunch is not possible on this machine")
        user = pwd.getpwuid(os.getuid()).pw_name
        selection = self.server.x.intern_atom(f"_DBUS_SESSION_BUS_SELECTION_{user}_{machine_id}")
        for kind in ("--info", "--file-selection"):
            with self.subTest(kind):
                run = self.run_program(kind, "--timeout", "1",
                                       env={"DBUS_SESSION_BUS_ADDRESS": "",
                                            "XDG_RUNTIME_DIR": self.temporary_directory()},
                                       unset=("NO_AT_BRIDGE", "GSETTINGS_BACKEND"))
                run.window()
                self.assertEnds(run, 5)
                self.assertEqual(self.server.x.get_selection_owner(selection), 0)


if __name__ == "__main__":
    main()
