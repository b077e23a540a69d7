#!/usr/bin/python3
"""Standard error carries the program's own lines and nothing of the libraries below it, and standard output
the answer alone, in the situations that make those libraries speak: each case is run once as a user runs it,
and once with the toolkit's messages asked for (QOR_TOOLKIT_MESSAGES), which shows that the situation does make
a library speak, on standard error."""

import os
import re
import subprocess
import unittest

from session import LIMIT
from wayland_session import WaylandTestCase
from xsession import PROGRAM, AccountTestCase, main

ASKED = "QOR_TOOLKIT_MESSAGES"
# One library's line, as GLib writes it: "(QOR-dialogs:123): Gtk-WARNING **: ..." or
# "(QOR-dialogs:123): GLib-GIO-DEBUG: ..."; as Fontconfig writes it: "Fontconfig warning: ...", and its debugging
# output, which begins with what asked for it.
LIBRARY_LINES = [
    re.compile(rb"^\((?:QOR-dialogs|process):\d+\): ([\w-]+)-(?:WARNING \*\*|CRITICAL \*\*|DEBUG:|INFO:)", re.M),
    re.compile(rb"^(Fontconfig) (?:warning|error):", re.M),
    re.compile(rb"^(FC_DEBUG)=", re.M),
]


def library_domains(err):
    return sorted({domain for line in LIBRARY_LINES for domain in line.findall(err)})


class Case:
    def __init__(self, name, args, noise, env=None, unset=(), keys=(), status=5, out=b"", err=b"", shell=None,
                 prefix=()):
        # noise: the domains that speak when asked (others may join them); none at all when it is empty
        self.name, self.args, self.noise = name, list(args), noise
        self.env, self.unset, self.keys = dict(env or {}), tuple(unset), list(keys)
        self.status, self.out, self.err, self.shell = status, out, err, shell
        self.prefix = list(prefix)  # a command that runs the program


class QuietOnX11(AccountTestCase):
    maxDiff = None  # a failure shows the whole of standard error: the line that was not meant to be there

    def setUp(self):
        self.scratch = self.temporary_directory()
        self.plain_file = os.path.join(self.scratch, "a-file")
        open(self.plain_file, "w").close()

    def run_case(self, case, asked):
        env = dict(case.env, **({ASKED: "1"} if asked else {}))
        unset = case.unset + (() if asked else (ASKED,))
        if case.shell is not None:
            err_file = os.path.join(self.scratch, "stderr")
            run = self.run_shell(case.shell, err_file, env=env, unset=unset)
            status, _, _ = run.finish()
            with open(err_file, "rb") as written:
                return status, b"", written.read()
        run = self.run_command([*case.prefix, PROGRAM, *case.args], env=env, unset=unset)
        if case.keys:
            self.server.focus(run.window())
            for key in case.keys:
                self.server.key(key)
        return run.finish()

    def check(self, cases):
        for case in cases:
            with self.subTest(case.name):
                status, out, err = self.run_case(case, asked=False)
                self.assertEqual((status, out, err), (case.status, case.out, case.err))
                status, out, err = self.run_case(case, asked=True)
                self.assertEqual((status, out), (case.status, case.out))
                heard = library_domains(err)
                if case.noise:
                    self.assertLessEqual(set(case.noise), set(heard), err.decode(errors="replace"))
                else:
                    self.assertEqual(err, case.err)

    def save_as(self, folder):
        """A name to save to, chosen with Return at once: the chooser then adds it to the recent files."""
        path = os.path.join(folder, f"qor-quiet-{os.getpid()}.txt")
        return ["--file-selection", "--save", "--filename", path], path.encode() + b"\n"

    def test_the_situations_users_meet(self):
        saved, path = self.save_as(self.scratch)
        self.check([
            # The session bus still knows the accessibility bus, whose socket has gone.
            Case("the accessibility bus gone", [], [b"dbind"], unset=("NO_AT_BRIDGE", "DBUS_SESSION_BUS_ADDRESS"),
                 shell='dbus-run-session -- sh -c \'"$0" --info --timeout 1 2>/dev/null; '
                       'rm -rf "$XDG_RUNTIME_DIR/at-spi"; exec "$0" --info --timeout 1 2>"$1"\' "$0" "$1" '
                       '>/dev/null 2>&1'),
            Case("a file filter named in bytes that are not UTF-8",
                 ["--file-selection", "--file-filter", b"bad\xff | *.txt", "--timeout", "1"], []),
            Case("a data folder that cannot be made, after a file was chosen", saved, [b"Gtk"],
                 env={"XDG_DATA_HOME": os.path.join(self.plain_file, "data")}, keys=["Return"], status=0, out=path),
            Case("a configuration folder that is a file", ["--file-selection", "--timeout", "1"], [b"Gtk"],
                 env={"XDG_CONFIG_HOME": self.plain_file}),
        ])

    @unittest.skipUnless(os.geteuid() == 0, "switching to a service user needs root")
    def test_a_service_user_without_a_home(self):
        # A folder that anybody may write to, as /tmp, but of the test's own: the toolkit leaks what it
        # knew of each file that leaves the shown folder, and other programs come and go in /tmp.
        shared = self.temporary_directory()
        os.chmod(shared, 0o1777)
        saved, path = self.save_as(shared)
        self.check([
            Case("a service user whose home does not exist", saved, [b"Gtk"], status=0, out=path, keys=["Return"],
                 # The program is run where it was built, which may lie in a folder only its owner can enter
                 # (a checkout under mktemp -d), where an installed program is open to every user: the service
                 # user may read as root does, and writes only where a service user may. Fontconfig checks its
                 # file with access(), which goes by the user alone: the system's own, as installed.
                 env={"HOME": "/nonexistent", "FONTCONFIG_FILE": "/etc/fonts/fonts.conf"},
                 unset=("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"),
                 prefix=["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                         "--inh-caps=+dac_read_search", "--ambient-caps=+dac_read_search"]),
        ])

    def test_other_library_noise(self):
        self.check([
            Case("GSettings asked for a backend there is none of", ["--file-selection", "--timeout", "1"],
                 [b"GLib-GIO"], env={"GSETTINGS_BACKEND": "no-such-backend"}),
            Case("GIO asked for a file system there is none of", ["--file-selection", "--timeout", "1"],
                 [b"GLib-GIO"], env={"GIO_USE_VFS": "no-such-vfs"}),
            Case("GTK's debugging asked of a GTK built without it", ["--info", "--timeout", "1"], [b"Gtk"],
                 env={"GTK_DEBUG": "no-such-flag"}),
            # GLib writes its debugging to standard output, and so does Fontconfig: the answer stays alone there.
            Case("GLib's debugging asked for", ["--entry", "--entry-text", "answer"], [b"GLib-GIO"],
                 env={"G_MESSAGES_DEBUG": "all"}, keys=["Return"], status=0, out=b"answer\n"),
            Case("Fontconfig's debugging asked for", ["--entry", "--entry-text", "answer"], [b"FC_DEBUG"],
                 env={"FC_DEBUG": "1"}, keys=["Return"], status=0, out=b"answer\n"),
            Case("a locale whose language Fontconfig does not know", ["--info", "--timeout", "1"], [b"Fontconfig"],
                 env={"LANG": "garbage"}),
            Case("a locale of 100 KB", ["--info", "--timeout", "1"], [b"Fontconfig"], env={"LANG": "x" * 100000}),
            Case("a language Fontconfig does not know, asked for by itself", ["--info", "--timeout", "1"],
                 [b"Fontconfig"], env={"FC_LANG": "garbage"}),
        ])

    def test_a_locale_the_c_library_lacks(self):
        """Said once, in the program's words, where the user is shown English instead of their language."""
        english = b"QOR-dialogs: the locale %s is not installed: the dialog's own titles and buttons are shown " \
                  b"in English\n"
        self.check([
            Case("a language with texts", ["--info", "--timeout", "1"], [b"Gtk"], env={"LANG": "fr_QQ.UTF-8"},
                 err=english % b"fr_QQ.UTF-8"),
            Case("the time of another place", ["--info", "--timeout", "1"], [b"Gtk"],
                 env={"LANG": "C.UTF-8", "LANGUAGE": "de", "LC_TIME": "de_QQ.UTF-8"}, err=english % b"de_QQ.UTF-8"),
            Case("English: nothing changes", ["--info", "--timeout", "1"], [b"Gtk"], env={"LANG": "en_QQ.UTF-8"}),
            Case("a language without texts", ["--info", "--timeout", "1"], [b"Gtk"], env={"LANG": "xx_QQ.UTF-8"}),
        ])
        run = self.run_program("--info", "--timeout", "1", env={"LANG": "fr_QQ.UTF-8"}, unset=(ASKED,))
        self.assertEqual(self.server.title(run.window()), "Information")
        self.assertEqual(run.finish(), (5, b"", english % b"fr_QQ.UTF-8"))


class QuietOnWayland(WaylandTestCase):
    def test_a_compositor_without_a_seat(self):
        for asked, noise in ((False, []), (True, [b"Gdk"])):
            with self.subTest(asked=asked):
                env = self.weston.environment({ASKED: "1"} if asked else {})
                env.pop("WAYLAND_DEBUG")
                if not asked:
                    env.pop(ASKED, None)
                done = subprocess.run([PROGRAM, "--entry", "--timeout", "1"], env=env, capture_output=True,
                                      timeout=LIMIT)
                self.assertEqual((done.returncode, done.stdout), (5, b""))
                self.assertEqual(library_domains(done.stderr), noise)
                if not asked:
                    self.assertEqual(done.stderr, b"")


if __name__ == "__main__":
    main()
