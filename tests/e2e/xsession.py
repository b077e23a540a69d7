"""Drive the real QOR-dialogs executable on a private X server, as a person at the keyboard would.

Each test case gets the program's exact standard output, standard error and exit status. Input goes
through the XTEST extension (real key presses and pointer clicks) and windows are closed with the
WM_DELETE_WINDOW request that a window manager sends, so GTK sees exactly what it sees on a desktop.
The server, the input and the environment of a run come from session.py.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from Xlib.error import XError

from pixels import Screen
from session import LIMIT, XServer, process_tree, run_environment, wait_for

PROGRAM = os.environ.get("QOR_DIALOGS", "")


class Run:
    """One run of a command on the server: the program under test, another program, or a shell that starts
    the program."""

    def __init__(self, server, argv, env=None, stdin=subprocess.DEVNULL, cwd=None, unset=()):
        self.server = server
        # A working directory of its own unless the case gives one: what the chooser shows, and any file a
        # run leaves, may not depend on where the tests are run from or on a run before.
        self.folder = tempfile.TemporaryDirectory(prefix="qor-e2e-run-") if cwd is None else None
        self.started = time.monotonic()
        self.process = subprocess.Popen(list(argv), env=run_environment(server.name, env=env, unset=unset),
                                        stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        cwd=cwd if self.folder is None else self.folder.name)

    def window(self, timeout=LIMIT, count=1):
        """The window of the program, or of the program a shell started."""
        return self.server.wait_window(self.process, timeout, count)

    def finish(self, timeout=LIMIT):
        """(status, stdout, stderr); a run that does not end in time is killed and fails the test."""
        try:
            out, err = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            out, err = self.process.communicate()
            raise AssertionError(f"the program did not end within {timeout} s; stderr: {err!r}")
        self._remove_folder()
        return self.process.returncode, out, err

    def stop(self):
        """Kills what a failed test left running, with whatever a shell started beside the program (which
        would hold the output pipes open), so that nothing outlives its test."""
        if self.process.poll() is None:
            for pid in reversed(process_tree(self.process.pid)):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        try:
            self.process.communicate(timeout=LIMIT)
        except subprocess.TimeoutExpired:
            pass
        self._remove_folder()

    def _remove_folder(self):
        if self.folder is not None:
            self.folder.cleanup()
            self.folder = None


class X11TestCase(unittest.TestCase):
    """Shares one private X server between the cases of a class."""

    @classmethod
    def setUpClass(cls):
        if not PROGRAM:
            raise unittest.SkipTest("QOR_DIALOGS is not set; run through meson test")
        cls.server = XServer()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def run_command(self, argv, **kwargs):
        run = Run(self.server, argv, **kwargs)
        self.addCleanup(run.stop)
        return run

    def run_program(self, *args, **kwargs):
        return self.run_command([PROGRAM, *args], **kwargs)

    def start(self, *args, **kwargs):
        """A run of the program whose window is mapped and has the keyboard: (run, window)."""
        run = self.run_program(*args, **kwargs)
        window = run.window()
        self.server.focus(window)
        return run, window

    def run_shell(self, script, *args, **kwargs):
        """`sh -c script` with $0 naming the program and $@ the arguments, as a script would start it."""
        return self.run_command(["/bin/sh", "-c", script, PROGRAM, *args], **kwargs)

    def assertEnds(self, run, status, out=b"", err=b"", timeout=LIMIT):
        got_status, got_out, got_err = run.finish(timeout)
        self.assertEqual((got_status, got_out, got_err), (status, out, err))

    def run_saving(self, *args, **kwargs):
        """The chooser saving to a file in a folder that holds files, run from an empty folder: it goes to the
        folder of --filename in the background after its window maps, and until then it would answer with a
        path in the folder it was run from. `folder_shown` waits for that."""
        return self.run_program("--file-selection", "--save", *args, cwd=self.temporary_directory(), **kwargs)

    def start_saving(self, *args, **kwargs):
        """A `run_saving` whose window shows its folder and has the keyboard: (run, window)."""
        run = self.run_saving(*args, **kwargs)
        window = run.window()
        self.folder_shown(run, window)
        self.server.focus(window)
        return run, window

    def folder_shown(self, run, window):
        """Once the chooser of `run_saving` shows the files of the folder it saves to."""
        screen = Screen(self.server)

        def shown():
            if run.process.poll() is not None:
                raise AssertionError(f"the program ended with {run.process.returncode} before it showed its folder")
            return Screen.file_list_text(screen.capture(window)) > 0
        wait_for(shown, "the chooser showed the files of its folder")

    def assertDeclined(self, run, window):
        """The question asked over the window has gone and the dialog goes on: it still handles its events."""
        def back():
            if run.process.poll() is not None:
                raise AssertionError(f"the program ended with {run.process.returncode} when the question went")
            return [shown.id for shown in self.server.windows_of(run.process.pid)] == [window.id]
        wait_for(back, "the question gone and the dialog still up")
        self.server.handled(window, run.process)

    def asked(self, start, timeout=3):
        """(run, window, question) of start(seconds), a `run_saving` with that --timeout whose Return brings up
        a question over its window. A timeout that ends the run before the question is up leaves nothing to
        see: the run is made again with twice the time, so that a slow machine gets the time it needs."""
        while True:
            run = start(timeout)
            try:
                window = run.window()
                self.folder_shown(run, window)
                self.server.focus(window)
                self.server.key("Return")
                return run, window, run.window(count=2)
            except XError:
                pass  # the window went with the run, which may still be on its way out
            except AssertionError:
                if run.process.poll() is None:
                    raise
            self.assertEnds(run, 5)
            timeout *= 2
            self.assertLessEqual(timeout, LIMIT, "the question never came up before the timeout")

    def temporary_directory(self):
        directory = tempfile.TemporaryDirectory(prefix="qor-e2e-")
        self.addCleanup(directory.cleanup)
        return directory.name


class AccountTestCase(X11TestCase):
    """Runs in a temporary account, so that what the file chooser remembers (recent files, its window size,
    which decides where it opens) starts from nothing in each class and stays out of the real account."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.account = tempfile.mkdtemp(prefix="qor-e2e-account-")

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

    def run_command(self, argv, **kwargs):
        env = self.account_env()
        env.update(kwargs.pop("env", None) or {})
        return super().run_command(argv, env=env, **kwargs)


class TapResult(unittest.TestResult):
    """Reports each case as a TAP line, so that the test harness counts cases rather than files."""

    def __init__(self, stream):
        super().__init__()
        self.stream = stream
        self.number = 0
        self.failed_cases = set()

    def _line(self, text):
        self.number += 1
        self.stream.write(f"{text.replace('#NUM', str(self.number))}\n")
        self.stream.flush()

    def addFailure(self, test, err):
        super().addFailure(test, err)
        self._report(test, self.failures[-1][1])

    def addError(self, test, err):
        super().addError(test, err)
        self._report(test, self.errors[-1][1])

    def addSubTest(self, test, subtest, err):
        # A failing subtest fails its case; the case's own success line must then not follow.
        super().addSubTest(test, subtest, err)
        if err is not None:
            self.failed_cases.add(test.id())
            self._report(subtest, self._exc_info_to_string(err, test))

    def addSuccess(self, test):
        if test.id() not in self.failed_cases:
            self._line(f"ok #NUM - {test.id()}")

    def addSkip(self, test, reason):
        self._line(f"ok #NUM - {test.id()} # SKIP {reason}")

    def _report(self, test, text):
        self._line(f"not ok #NUM - {test.id()}")
        sys.stderr.write(f"{test.id()}\n{text}\n")
        self.stream.write("".join(f"# {line}\n" for line in text.splitlines()))


def main():
    # Every process the cases start outside a Run inherits a working directory of the cases' own too, so
    # that the folder the tests are run from reaches no result, and nothing is left in it.
    here = tempfile.TemporaryDirectory(prefix="qor-e2e-cwd-")
    os.chdir(here.name)
    try:
        run_cases()
    finally:
        os.chdir("/")
        here.cleanup()


def run_cases():
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules["__main__"])
    result = TapResult(sys.stdout)
    suite.run(result)
    print(f"1..{result.number}", flush=True)  # a trailing plan: failing subtests add lines of their own
    sys.exit(0 if result.wasSuccessful() else 1)
