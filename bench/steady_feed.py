#!/usr/bin/python3
"""The progress dialog fed at a steady rate, as a job that runs for minutes feeds it, against the plain GTK 3
C progress program with a label (bench/plain_progress.c), which applies every line.

    bench/steady_feed.py [BUILD_DIR] [--runs N] [--rate LINES] [--seconds S] [--labels SHARE] [--records FILE]

Each program is fed --rate lines a second (2,000 unless given), every other one a "#" label line unless
--labels says another share, for --seconds seconds (15 unless given), in a write every millisecond; then
its input ends and it exits. Medians of alternating runs: the program's CPU time, the CPU time the X server
spent meanwhile, and the frames painted, with ratios against the plain program. Not a test: it never fails
on a figure.
"""

import os
import threading
import time

from kit import FrameTimer, Report, XServer, alternate, arguments, build_tree, cpu_seconds, run_environment


def lines(rate, labels):
    """Line n of the feed: a label where the share of labels so far falls behind, else a percentage."""
    every = round(1 / labels) if labels > 0 else 0
    return lambda n: f"# Copying file {n} of many\n" if every and n % every == every - 1 else f"{n * 100 // (rate * 60) % 100}\n"


def fed(timer, server_pid, argv, env, rate, seconds, line):
    read_end, write_end = os.pipe()

    def feed():
        start = time.monotonic()
        written = 0
        while True:
            elapsed = time.monotonic() - start
            if elapsed >= seconds:
                break
            due = min(int(elapsed * rate), int(seconds * rate))
            if due > written:
                os.write(write_end, "".join(line(n) for n in range(written, due)).encode())
                written = due
            time.sleep(0.001)
        os.close(write_end)

    feeder = threading.Thread(target=feed, daemon=True)
    server_before = cpu_seconds(server_pid)
    feeder.start()
    try:
        result = timer.measure(argv, env=env, stdin=read_end, limit=seconds + 60, on_frame=lambda *args: None)
    finally:
        feeder.join()
        os.close(read_end)
    result["xserver_cpu_ms"] = (cpu_seconds(server_pid) - server_before) * 1000
    return result


def main():
    parser = arguments(__doc__)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--rate", type=int, default=2000, help="lines a second")
    parser.add_argument("--seconds", type=float, default=15.0)
    parser.add_argument("--labels", type=float, default=0.5, help="the share of label lines")
    args = parser.parse_args()
    build = build_tree(args.build)
    report = Report(args.records)
    programs = {
        "QOR-dialogs": [f"{build}/src/QOR-dialogs", "--progress", "--text", "Copying", "--auto-close"],
        "plain C": [f"{build}/bench/plain-progress"],
    }
    line = lines(args.rate, args.labels)
    with XServer() as server:
        env = run_environment(server.name)
        timer = FrameTimer(server.name)
        results = alternate(programs, args.runs, lambda name: fed(
            timer, server.process.pid, programs[name], env, args.rate, args.seconds, line))
        report.table(f"steady feed: {args.rate} lines a second, {args.labels:g} of them labels, for {args.seconds:g} s",
                     results, ["cpu_ms", "xserver_cpu_ms", "frames"], against="plain C", yardsticks={"plain C"},
                     note=f"{args.runs} alternating runs each")


if __name__ == "__main__":
    main()
