#!/usr/bin/python3
"""Every example and recipe of the README and the manual, taken from them as they are written, run in a folder
of its own and ended with Escape or the window's close button: the work it does stops, under "set -euo pipefail"
too, and the script ends with the status its text promises.

The files a recipe copies are FIFOs that the test feeds: a copy is in progress while the test holds a FIFO open,
and done once the test has written and closed it. So the test knows the file in progress when it presses Escape,
and once the dialog is gone it feeds at once any file that a copy opens after that: a recipe that goes on
working is seen doing so, however fast its copies would be."""

import errno
import os
import re
import threading
from dataclasses import dataclass

from session import LIMIT, process_tree, wait_for
from xsession import PROGRAM, AccountTestCase, main

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
MANUAL = os.environ.get("QOR_MANUAL", "")
STRICT = "set -euo pipefail\n"


def paragraphs(block):
    return [part.strip("\n") for part in re.split(r"\n\s*\n", block) if part.strip()]


def readme_recipes():
    """The paragraphs of the shell blocks under Usage and Recipes."""
    with open(os.path.join(TOP, "README.md")) as readme:
        text = readme.read()
    found = []
    for heading in ("## Usage\n", "## Recipes\n"):
        section = text.split(heading, 1)[1].split("\n## ", 1)[0]
        for block in re.findall(r"```sh\n(.*?)```", section, re.S):
            found += [("README", recipe) for recipe in paragraphs(block)]
    return found


def manual_recipes():
    """The paragraphs of the manual's EXAMPLES, as the page shows them."""
    with open(MANUAL) as page:
        examples = page.read().split(".SH EXAMPLES\n", 1)[1]
    block = re.search(r"^\.nf\n(.*?)^\.fi\n", examples, re.S | re.M).group(1)
    text = block.replace("\\-", "-").replace("\\e", "\\").replace("\\&", "")
    return [("manual", recipe) for recipe in paragraphs(text)]


@dataclass
class Recipe:
    """What a recipe does and how it is to end; `key` is text that only it holds. A recipe of kind "dialog" does
    its work once the dialog has answered; one of kind "next line" copies files while the dialog is up and stops
    at its next line after Escape, once the copy in progress is done; one of kind "at once" stops the copy in
    progress itself. `statuses` are the script's as the shell reports them, run as written and under
    "set -euo pipefail"; `close` ends it with the window's close button as well."""

    key: str
    kind: str
    statuses: tuple
    out: bytes = b""
    err: bytes = b""
    close: bool = False


RECIPES = [
    Recipe('--text "Delete <b>3</b> files?" && rm', "dialog", (1, 1)),
    Recipe('--entry --text "Name:" --entry-text guest', "dialog", (0, 0)),
    Recipe('name=$(QOR-dialogs --entry --text "Name:") || exit', "dialog", (1, 1)),
    Recipe('pictures=$(QOR-dialogs --file-selection --multiple', "dialog", (1, 1)),
    Recipe("--save --confirm-overwrite --filename report.txt", "dialog", (1, 1)),
    Recipe('--scale --text "Level:"', "dialog", (1, 1)),
    Recipe('--error --title "Backup"', "dialog", (1, 1)),
    Recipe("--auto-close --auto-kill", "next line", (143, 143)),
    Recipe("TRUE apple FALSE pear 1 plum", "dialog", (1, 1)),
    Recipe("TRUE apple FALSE pear) || exit", "dialog", (1, 1)),
    Recipe('--text "Project name:" --timeout 60', "dialog", (1, 1)),
    Recipe("answer=$(QOR-dialogs --file-selection --multiple)", "dialog", (1, 1)),
    Recipe("--column Package", "dialog", (1, 1)),
    Recipe('--text "Upload now?"', "dialog", (0, 0), out=b"declined\n"),
    Recipe("--pulsate", "at once", (1, 1), err=b"backup cancelled\n", close=True),
    Recipe("copy_dialog", "at once", (1, 1), err=b"copy cancelled\n"),
    Recipe("backup_files", "next line", (1, 1), close=True),
    Recipe('echo "# Copying $f"; cp', "next line", (1, 1)),
]

# What a recipe calls beside the dialog and must not call once it is cancelled: each says so on stderr.
STAND_INS = ("apt-get", "upload")


class Files:
    """FIFOs in a folder, named file-1 and on, that stand for the files a recipe copies into `backup`."""

    def __init__(self, folder, count):
        self.paths = [os.path.join(folder, f"file-{i}") for i in range(1, count + 1)]
        for path in self.paths:
            os.mkfifo(path)

    @staticmethod
    def content(path):
        return (f"the contents of {os.path.basename(path)}\n" * 64).encode()

    @staticmethod
    def opened(path):
        """The writing end of the FIFO once a copy has opened it for reading; None before."""
        try:
            return os.open(path, os.O_WRONLY | os.O_NONBLOCK)
        except OSError as error:
            if error.errno == errno.ENXIO:
                return None
            raise

    def begun(self, index):
        path = self.paths[index]
        return wait_for(lambda: self.opened(path), f"{os.path.basename(path)} being copied")

    def finish(self, index, end):
        os.write(end, self.content(self.paths[index]))
        os.close(end)


class FastDisk:
    """Once a dialog has gone, feeds every file that a copy still opens, at once, and notes it."""

    def __init__(self, files, first):
        self.files, self.waiting = files, list(range(first, len(files.paths)))
        self.fed = []
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while not self.stop.wait(0.01):
            for index in list(self.waiting):
                end = self.files.opened(self.files.paths[index])
                if end is not None:
                    self.files.finish(index, end)
                    self.waiting.remove(index)
                    self.fed.append(os.path.basename(self.files.paths[index]))

    def end(self):
        self.stop.set()
        self.thread.join(LIMIT)
        return self.fed


class Recipes(AccountTestCase):
    FILES = 4

    @classmethod
    def setUpClass(cls):
        if not MANUAL:
            raise AssertionError("QOR_MANUAL is not set; run through meson test")
        super().setUpClass()
        cls.found = readme_recipes() + manual_recipes()

    def matching(self, recipe):
        return [text for _, text in self.found if recipe.key in text]

    def test_every_recipe_is_one_of_the_table(self):
        for place, text in self.found:
            with self.subTest(place, text=text.splitlines()[0]):
                self.assertEqual(len([r for r in RECIPES if r.key in text]), 1)
        for recipe in RECIPES:
            with self.subTest(recipe.key):
                self.assertTrue(self.matching(recipe), "no recipe holds this text any more")

    def run_recipe(self, text, strict, args=()):
        """The recipe run by bash in a folder of its own, with "$@" the arguments; (run, folder)."""
        folder = self.temporary_directory()
        bin_dir = os.path.join(folder, "bin")
        os.makedirs(bin_dir)
        os.symlink(os.path.realpath(PROGRAM), os.path.join(bin_dir, "QOR-dialogs"))
        for name in STAND_INS:
            with open(os.path.join(bin_dir, name), "w") as stand_in:
                stand_in.write(f'#!/bin/sh\necho "{name} was run: $*" >&2\n')
            os.chmod(os.path.join(bin_dir, name), 0o755)
        os.makedirs(os.path.join(folder, "backup"))
        env = {"PATH": bin_dir + os.pathsep + os.environ["PATH"], "backup": os.path.join(folder, "backup")}
        script = (STRICT if strict else "") + text
        return self.run_command(["/bin/bash", "-c", script, "recipe", *args], env=env, cwd=folder), folder

    def dialog_process(self, run):
        program = os.path.realpath(PROGRAM)
        for pid in process_tree(run.process.pid):
            try:
                if os.readlink(f"/proc/{pid}/exe") == program:
                    return pid
            except OSError:
                pass
        raise AssertionError("no dialog among the recipe's processes")

    @staticmethod
    def gone(pid):
        """Whether the process has ended with every thread of it, and so closed its files: its first thread
        shows as a zombie as soon as it has exited, while the others may still hold the files open."""
        try:
            with open(f"/proc/{pid}/status") as status:
                fields = dict(line.split(":", 1) for line in status if ":" in line)
        except OSError:
            return True
        return fields["State"].split()[0] in ("Z", "X") and int(fields["Threads"]) <= 1

    def end_dialog(self, window, close):
        if close:
            self.server.close(window)
        else:
            self.server.focus(window)
            self.server.key("Escape")

    def test_a_dialog_ended_by_escape_skips_the_work(self):
        for recipe in (r for r in RECIPES if r.kind == "dialog"):
            for text in self.matching(recipe):
                for strict in (False, True):
                    with self.subTest(recipe.key, strict=strict):
                        folder = self.temporary_directory()
                        kept = [os.path.join(folder, name) for name in ("a.txt", "b c.txt")]
                        for path in kept:
                            with open(path, "w") as file:
                                file.write("keep me\n")
                        run, _ = self.run_recipe(text, strict, kept)
                        self.end_dialog(run.window(), close=False)
                        self.assertEnds(run, recipe.statuses[strict], recipe.out, recipe.err)
                        self.assertEqual([os.path.exists(path) for path in kept], [True, True])

    def backed_up(self, folder):
        backup = os.path.join(folder, "backup")
        found = {}
        for name in sorted(os.listdir(backup)):
            with open(os.path.join(backup, name), "rb") as copy:
                found[name] = copy.read()
        return found

    def test_a_copy_stops_when_the_dialog_goes(self):
        for recipe in (r for r in RECIPES if r.kind != "dialog"):
            for text in self.matching(recipe):
                for strict, close in [(False, False), (True, False)] + ([(True, True)] if recipe.close else []):
                    with self.subTest(recipe.key, strict=strict, close=close):
                        self.cancel_a_copy(recipe, text, strict, close)

    def cancel_a_copy(self, recipe, text, strict, close):
        source = self.temporary_directory()
        files = Files(source, self.FILES)
        run, folder = self.run_recipe(text, strict, files.paths)
        window = run.window()
        files.finish(0, files.begun(0))
        in_progress = files.begun(1)
        dialog = self.dialog_process(run)
        self.end_dialog(window, close)
        wait_for(lambda: self.gone(dialog), "the dialog gone")
        disk = FastDisk(files, 2)
        if recipe.kind == "next line":
            files.finish(1, in_progress)
            in_progress = None
        try:
            status, out, err = run.finish()
        finally:
            after = disk.end()
            if in_progress is not None:
                os.close(in_progress)
        status = status if status >= 0 else 128 - status  # as the shell reports a death by a signal
        copied = self.backed_up(folder)
        finished = [name for name, data in copied.items() if data == Files.content(os.path.join(source, name))]
        print(f"# {recipe.key.strip()[:40]!r:44} {'strict' if strict else 'plain ':6} "
              f"{'close ' if close else 'Escape'}: copied before: file-1; in progress: file-2 "
              f"({'finished' if 'file-2' in finished else 'cut short'}); copied after: {len(after)}; "
              f"status {status}", flush=True)
        self.assertEqual(after, [], "files copied once the dialog had gone")
        self.assertEqual((status, out, err), (recipe.statuses[strict], b"", recipe.err))
        self.assertEqual(sorted(copied), ["file-1", "file-2"] if "file-2" in copied else ["file-1"])
        self.assertIn("file-1", finished)
        self.assertEqual("file-2" in finished, recipe.kind == "next line")

    def test_a_copy_left_alone_copies_everything_and_ends_with_0(self):
        # A full bar closes the dialog under --auto-close; what the script does after that must not end it
        # with 141.
        for recipe in (r for r in RECIPES if r.kind != "dialog"):
            for text in self.matching(recipe):
                with self.subTest(recipe.key):
                    source = self.temporary_directory()
                    files = Files(source, self.FILES)
                    run, folder = self.run_recipe(text, True, files.paths)
                    run.window()
                    for index in range(self.FILES):
                        files.finish(index, files.begun(index))
                    status, out, err = run.finish()
                    self.assertEqual((status, err), (0, b""))
                    self.assertEqual(self.backed_up(folder),
                                     {os.path.basename(path): Files.content(path) for path in files.paths})


if __name__ == "__main__":
    main()
