#!/usr/bin/python3
"""Every dialog under a headless Wayland compositor, with no X server anywhere."""

import os
import shutil
import subprocess
import tempfile

from session import LIMIT, run_environment
from wayland_session import PROGRAM, WaylandTestCase
from xsession import main


class WaylandDialogs(WaylandTestCase):
    def test_dialogs_map_and_time_out(self):
        rows = [value for i in range(3000) for value in (f"row {i}", f"{i * 7}")]
        ticks = [value for i in range(3000) for value in ("TRUE" if i % 2 else "FALSE", f"row {i}")]
        cases = [(option, [option, "--text", "Wayland <b>works</b>"], title)
                 for option, title in (("--info", "Information"), ("--warning", "Warning"), ("--error", "Error"),
                                       ("--question", "Question"))]
        cases += [
            ("--entry", ["--entry", "--text", "Name:", "--entry-text", "guest"], "Add a new entry"),
            ("--scale", ["--scale", "--value", "30"], "Select a value"),
            ("a large list", ["--list", "--column", "Name", "--column", "Size", *rows], "Select items from the list"),
            ("a large check list", ["--list", "--checklist", "--column", "Pick", "--column", "Name", *ticks], None),
        ]
        for name, args, title in cases:
            with self.subTest(name):
                self.assertTimesOutMapped(*args, title=title)

    def test_progress_maps_and_times_out(self):
        # Input left open: the dialog is still running when the timeout ends it.
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, write_end)
        with os.fdopen(read_end, "rb") as stdin:
            self.assertTimesOutMapped("--progress", "--text", "Working", title="Progress", stdin=stdin)

    def test_progress_fed_through_a_pipe_closes_itself(self):
        feeder = subprocess.Popen(["sh", "-c", "for i in 10 40 '# nearly' 90; do echo \"$i\"; sleep 0.1; done"],
                                  stdout=subprocess.PIPE)
        status, out, trace = self.run_dialog("--progress", "--text", "Copying", "--auto-close", stdin=feeder.stdout)
        feeder.wait()
        # Whether the surface was drawn before the input ended depends on how fast the program starts (under
        # the sanitizers it may not be); mapping is shown by the case above, the ending here.
        self.assertEqual((status, out), (0, b""))
        self.assertEqual(trace.unexpected_stderr(), [])

    def test_file_chooser_on_a_folder_maps_and_times_out(self):
        folder = tempfile.mkdtemp(prefix="qor-wayland-files-")
        self.addCleanup(shutil.rmtree, folder)
        for name in ("a.txt", "b.png"):
            open(os.path.join(folder, name), "w").close()
        account = tempfile.mkdtemp(prefix="qor-wayland-home-")
        self.addCleanup(shutil.rmtree, account)
        env = {"GSETTINGS_BACKEND": "memory", "XDG_DATA_HOME": account, "XDG_CONFIG_HOME": account,
               "XDG_CACHE_HOME": account}
        self.assertTimesOutMapped("--file-selection", "--filename", folder + "/", title="Select a file", env=env)


class WaylandWithoutCompositor(WaylandTestCase):
    def test_no_compositor_is_a_one_line_error(self):
        env = run_environment("qor-nobody-here", wayland=True, env={"XDG_RUNTIME_DIR": self.weston.runtime})
        process = subprocess.run([PROGRAM, "--info", "--text", "x"], capture_output=True, timeout=LIMIT, env=env)
        line = b"QOR-dialogs: cannot open display qor-nobody-here: no Wayland compositor answers there\n"
        self.assertEqual((process.returncode, process.stdout, process.stderr), (255, b"", line))


if __name__ == "__main__":
    main()
