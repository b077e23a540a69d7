#!/usr/bin/python3
"""Floods of progress lines piped into the progress dialog, against plain GTK 3 programs, and the memory that
producers without end cost it.

    bench/progress_flood.py [BUILD_DIR] [--runs N] [--lines N] [--endless SECONDS] [--records FILE]

Floods of --lines lines each, run under --auto-close and never reaching 100:
  - percentages with a "#" label line every 100 lines, piped from `cat` and read straight from a file, against
    plain-progress (bench/plain_progress.c), a plain GTK 3 C program that applies every line;
  - label lines only, and lines that all say 50, against plain-read-progress (bench/plain_read_progress.c),
    which only reads the lines and shows the last ones once: the floor of starting and reading.
Each run is taken from outside: wall time until the program has exited, its CPU time and peak memory (its
rusage), its first frame, the frames it painted (X DAMAGE events on its window; events less than 2 ms apart
count as one) and the longest gap between two. `wc -l` on the same pipe is the floor of reading alone. The
programs take turns, several rounds; each table shows medians and ratios against its yardstick.
Then producers that never end feed the dialog for a few seconds each: `yes 50`, /dev/zero (one line that
never ends) and the first flood over and over; its peak memory, and for the last the frames it painted.
Not a test: it prints figures and never fails on them.
"""

import os
import shutil
import tempfile

from kit import FrameTimer, Report, XServer, alternate, arguments, build_tree, flood, run_environment

KEYS = ["wall_ms", "cpu_ms", "maxrss_mb", "first_frame_ms", "frames", "max_gap_ms"]


def write_input(path, lines, line):
    with open(path, "w") as out:
        out.writelines(line(i) for i in range(lines))


def main():
    parser = arguments(__doc__)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--lines", type=int, default=1000000)
    parser.add_argument("--endless", type=float, default=3.0, help="seconds of each endless producer")
    args = parser.parse_args()
    build = build_tree(args.build)
    report = Report(args.records)
    ours = [os.path.join(build, "src", "QOR-dialogs"), "--progress", "--text", "Copying", "--auto-close"]
    plain = [os.path.join(build, "bench", "plain-progress")]
    reading = [os.path.join(build, "bench", "plain-read-progress")]

    work = tempfile.mkdtemp(prefix="qor-bench-")
    server = XServer()
    try:
        inputs = {
            "every 100": lambda i: f"# file {i}\n" if i % 100 == 99 else f"{i % 100}\n",
            "labels": lambda i: f"# file number {i} of many\n",
            "fifty": lambda i: "50\n",
        }
        for name, line in inputs.items():
            write_input(os.path.join(work, name), args.lines, line)
        env = run_environment(server.name)
        timer = FrameTimer(server.name)
        blocks = [
            ("percentages, a label every 100 lines, from cat", "every 100", "cat", "plain-progress", plain),
            ("percentages, a label every 100 lines, from a file", "every 100", "file", "plain-progress", plain),
            ("label lines only, from cat", "labels", "cat", "plain-read-progress", reading),
            ("lines that all say 50, from cat", "fifty", "cat", "plain-read-progress", reading),
        ]
        for argv in (ours, plain):  # warm the caches alike
            flood(timer, argv, ("cat", os.path.join(work, "every 100")), env)
        print(f"{args.lines} lines per flood, {args.runs} alternating rounds")
        for case, input_name, kind, yardstick, yardstick_argv in blocks:
            path = os.path.join(work, input_name)
            programs = {"QOR-dialogs": ours, yardstick: yardstick_argv}
            if kind == "cat" and input_name == "every 100":
                programs["wc -l"] = ["wc", "-l"]  # the floor of reading alone
            results = alternate(programs, args.runs, lambda name: flood(timer, programs[name], (kind, path), env))
            for run in results.get("wc -l", []):
                run["first_frame_ms"] = run["frames"] = run["max_gap_ms"] = None  # it shows nothing
            report.table(case, results, KEYS, against=yardstick, yardsticks={yardstick, "wc -l"}, exits=True)

        no_auto_close = ours[:-1]
        looped = ["/bin/sh", "-c", 'while cat "$0"; do :; done', os.path.join(work, "every 100")]
        producers = {"yes 50": (("command", ["yes", "50"]), False),
                     "/dev/zero": (("file", "/dev/zero"), False),
                     "the first flood, looped": (("command", looped), True)}
        results = {}
        for name, (source, changing) in producers.items():
            run = flood(timer, no_auto_close, source, env, stop_after=args.endless)
            if not changing:
                run["frames"] = run["max_gap_ms"] = None
            results[name] = [run]
        report.table("endless producer", results, ["maxrss_mb", "cpu_ms", "frames", "max_gap_ms"],
                     note=f"{args.endless:g} s each: peak memory of QOR-dialogs, frames only where the lines change "
                          f"what is shown")
    finally:
        server.stop()
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
