#!/usr/bin/python3
"""First frame of a message against its number of lines: QOR-dialogs --info beside plain-message, the plain
GTK 3 C message dialog, on one private X server.

    bench/long_message.py [BUILD_DIR] [--runs N] [--limit SECONDS] [--records FILE]

The messages are what scripts pass: a command's output, lines of 27 characters (4,000 of them are 112 KB,
near the 128 KiB one argument may hold), and 40,000 lines of one letter. For each line count the two
programs run in turn; each count's table has the medians of the time from exec to the first painted frame,
and that time as a multiple of the program's own for a one-line message (x_one_line). A run that shows
nothing within the limit is stopped, and that program is not run again at larger counts. A benchmark, not a
test: it never fails on a figure.
"""

import sys

from kit import FrameTimer, Report, XServer, arguments, build_tree, median, run_environment


def message(lines):
    if lines >= 40000:
        return "\n".join("x" for _ in range(lines))
    return "\n".join(f"src/part{n % 97}.c:{n}: warning".ljust(27, ".") for n in range(lines))


def main():
    parser = arguments(__doc__)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--limit", type=float, default=60.0)
    args = parser.parse_args()
    build = build_tree(args.build)
    report = Report(args.records)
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
        given_up = set()
        one_line = {}
        for lines in counts:
            text = message(lines)
            runs = {name: [] for name in programs}
            for _ in range(args.runs):
                for name, argv in programs.items():
                    if name in given_up:
                        continue
                    first = timer.measure(argv(text), env=env, limit=args.limit)["first_frame_ms"]
                    runs[name].append({"first_frame_ms": first})
                    if first is None:
                        given_up.add(name)
            for name in given_up:  # so that no figure stands for the runs it did show something in
                runs[name] = [{"first_frame_ms": None}]
            for name in programs:
                one_line.setdefault(name, median(run["first_frame_ms"] for run in runs[name]))
                for run in runs[name]:
                    first = run["first_frame_ms"]
                    run["x_one_line"] = first / one_line[name] if first is not None and one_line[name] else None
            print(f"measured {lines} lines", file=sys.stderr, flush=True)
            report.table(f"{lines} lines", runs, ["first_frame_ms", "x_one_line"], against="plain C",
                         yardsticks={"plain C"}, note=f"{len(text.encode())} bytes; a run that shows nothing within "
                                                      f"{args.limit:g} s stops that program's rows")


if __name__ == "__main__":
    main()
