#!/usr/bin/python3
"""First frame of a message against its number of lines: QOR-dialogs --info beside plain-message, the plain
GTK 3 C message dialog, on one private X server.

    bench/long_message.py [BUILD_DIR] [--runs N] [--limit SECONDS]

The messages are what scripts pass: a command's output, lines of 27 characters (4,000 of them are 112 KB,
near the 128 KiB one argument may hold), and 40,000 lines of one letter. For each line count the two
programs run in turn; the table has the medians of the time from exec to the first painted frame and each
one's ratio against its own one-line message. A run that shows nothing within the limit is stopped, and that
program is not run again at larger counts. A benchmark, not a test: it never fails on a figure.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "tests", "e2e")]
from frame_timer import FrameTimer, median  # noqa: E402
from session import XServer, run_environment  # noqa: E402


def message(lines):
    if lines >= 40000:
        return "\n".join("x" for _ in range(lines))
    return "\n".join(f"src/part{n % 97}.c:{n}: warning".ljust(27, ".") for n in range(lines))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--limit", type=float, default=60.0)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    programs = {
        "QOR-dialogs": lambda text: [f"{build}/src/QOR-dialogs", "--info", "--text", text],
        "plain C": lambda text: [f"{build}/bench/plain-message", text],
    }
    with XServer() as server:
        env = run_environment(server.name)
        timer = FrameTimer(server.name)
        for argv in programs.values():  # warm the caches of both alike
            timer.measure(argv("warm"), env=env)
        counts = [1, 10, 1000, 4000, 40000]
        medians = {name: {} for name in programs}
        given_up = set()
        for lines in counts:
            text = message(lines)
            times = {name: [] for name in programs}
            for _ in range(args.runs):
                for name, argv in programs.items():
                    if name in given_up:
                        continue
                    first = timer.measure(argv(text), env=env, limit=args.limit)["first_frame_ms"]
                    times[name].append(first)
                    if first is None:
                        given_up.add(name)
            for name in programs:
                medians[name][lines] = None if name in given_up else median(times[name])
            print(f"measured {lines} lines", file=sys.stderr, flush=True)

        print(f"{'lines':>6} {'bytes':>7}" + "".join(f" {name + ' ms':>16} {'x one line':>10}" for name in programs))
        for lines in counts:
            row = f"{lines:>6} {len(message(lines).encode()):>7}"
            for name in programs:
                value = medians[name][lines]
                if value is None:
                    row += f" {'> %g s' % args.limit:>16} {'':>10}"
                else:
                    row += f" {value:>16.1f} {value / medians[name][1]:>10.2f}"
            print(row)
        print(f"(medians of {args.runs} alternating runs; a run stopped at the limit stops that program's rows)")


if __name__ == "__main__":
    main()
