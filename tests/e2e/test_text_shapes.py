#!/usr/bin/python3
"""What a --text costs before its first frame grows with its characters alone, whatever they are: letters with
marks, invisible characters of their own, blanks that are no place to break a line, scripts without blanks,
spans of markup. A dialog's timeout still comes on time for the longest of them."""

import os
import sys
import tempfile

from session import LIMIT, run_environment
from xsession import PROGRAM, X11TestCase, main

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
from kit import FrameTimer  # noqa: E402  (the benchmarks' first-frame timing through X DAMAGE)


def filling(unit, most_bytes=130000):
    """The unit repeated as often as one argument holds it."""
    return unit * (most_bytes // len(unit.encode()))


class TextShapes(X11TestCase):
    """Each shape fills one argument, and an eighth of one, and is given to each kind of dialog that shows a --text
    in its own way (the toolkit's message label in its place, a label above a widget, one whose text changes) with
    a timeout of a second. The first frame is printed in microseconds a character, not asserted: a loaded machine
    makes any run late. These took up to 18 s to show anything while a label laid its text out whole each time it
    was measured, and the timeout came that much late."""

    SHAPES = [
        ("plain letters", "e"),
        ("words", "word "),
        ("a mark a letter", "e\u0301"),
        ("8 marks a letter", "e" + "\u0301" * 8),
        ("33 marks a letter", "e" + "\u0301" * 33),
        ("32 directional marks a letter", "e" + "\u200e" * 32),
        ("32 marks and word joiners a letter", "e" + "\u0301\u2060" * 16),
        ("dots and blanks, no place to break", ". "),
        ("Thai without blanks", "\u0e01\u0e34"),
        ("ideographs", "\u4e00"),
        ("a span of markup a letter", "<b>a</b><i>b</i>"),
    ]
    KINDS = [["--info"], ["--entry"], ["--progress"]]

    def test_first_frames_grow_with_the_characters_and_the_timeout_comes(self):
        timer = FrameTimer(self.server.name)
        self.addCleanup(timer.x.close)
        for name, unit in self.SHAPES:
            whole = filling(unit)
            for text in (whole[: len(whole) // 8], whole):
                for kind in self.KINDS:
                    with self.subTest(name, kind=kind[0], chars=len(text)):
                        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
                            run = timer.measure([PROGRAM, *kind, "--timeout", "1", "--text", text],
                                                env=run_environment(self.server.name), on_frame=lambda *drive: None,
                                                limit=LIMIT, stdout=out, stderr=err)
                            out.seek(0)
                            err.seek(0)
                            self.assertEqual((run["status"], out.read(), err.read()), (5, b"", b""))
                        first = run["first_frame_ms"]
                        shown = ("nothing shown" if first is None else
                                 f"first frame after {first:.0f} ms, {1000 * first / len(text):.1f} us a character")
                        print(f"# {name}, {len(text)} characters, {kind[0]}: {shown}, "
                              f"ended after {run['wall_ms'] / 1000:.2f} s", flush=True)


if __name__ == "__main__":
    main()
