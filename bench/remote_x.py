#!/usr/bin/python3
"""Dialogs over an X connection with latency, as through `ssh -X`, against the plain GTK 3 C programs.

    bench/remote_x.py [BUILD_DIR] [--runs N] [--delay MS] [--span SECONDS] [--records FILE]

Every program reaches the private X server through bench/x_latency.py, which holds each chunk back --delay
milliseconds (10 unless given) each way and counts the round trips. For the message, entry, list, chooser
and progress dialogs: the time from exec to the first painted frame and the round trips made until then,
medians of alternating runs, with ratios against the plain C program of the same kind. Then the labelled
progress dialog fed a number and a "#" line 10 times a second from its start, for --span seconds: when it
first paints, and how many frames a second it paints after that. A benchmark, not a test: it never fails
on a figure.
"""

import os
import threading
import time

from kit import FrameTimer, Report, XServer, alternate, arguments, build_tree, run_environment
from x_latency import XLatencyProxy, environment_through


def kinds(build):
    ours = f"{build}/src/QOR-dialogs"
    plain = f"{build}/bench"
    rows = ["--column", "Item", "apple", "pear", "plum"]
    return [
        ("message", [ours, "--info", "--text", "The backup has finished."],
         [f"{plain}/plain-message", "The backup has finished."]),
        ("entry", [ours, "--entry", "--text", "Name:"], [f"{plain}/plain-entry", "Name:"]),
        ("list", [ours, "--list", *rows], [f"{plain}/plain-list", *rows]),
        ("chooser", [ours, "--file-selection"], [f"{plain}/plain-chooser"]),
        ("progress", [ours, "--progress", "--text", "Copying"], [f"{plain}/plain-progress"]),
    ]


def first_frame(timer, proxy, argv, env):
    """first_frame_ms and the round trips until then; standard input stays open and empty."""
    read_end, write_end = os.pipe()
    proxy.reset()
    start = time.monotonic()
    try:
        result = timer.measure(argv, env=env, stdin=read_end)
    finally:
        os.close(read_end)
        os.close(write_end)
    frame = result["first_frame_ms"]
    result["round_trips"] = None if frame is None else proxy.round_trips_before(start + frame / 1000)
    return result


def fed_progress(timer, argv, env, span, rate=10):
    """The program fed "N" and "# Copying file N" `rate` times a second from its start for `span` seconds;
    ended by SIGTERM after that. Its first frame, and the frames a second it paints after its first."""
    read_end, write_end = os.pipe()
    stop = threading.Event()

    def feed():
        due = time.monotonic()
        n = 0
        while not stop.is_set():
            try:
                os.write(write_end, f"{n % 100}\n# Copying file {n}\n".encode())
            except OSError:
                return
            n += 1
            due += 1 / rate
            stop.wait(max(0.0, due - time.monotonic()))

    feeder = threading.Thread(target=feed, daemon=True)
    feeder.start()
    try:
        result = timer.measure(argv, env=env, stdin=read_end, limit=span + 30, stop_after=span)
    finally:
        stop.set()
        feeder.join()
        os.close(read_end)
        os.close(write_end)
    frame = result["first_frame_ms"]
    painting = span - (frame / 1000 if frame is not None else span)
    result["frames_per_s"] = (result["frames"] - 1) / painting if frame is not None and painting > 0.5 else 0.0
    if frame is None:
        result["first_frame_ms"] = span * 1000  # never drawn while it was fed
    return result


def main():
    parser = arguments(__doc__)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--delay", type=float, default=10.0, help="milliseconds each way")
    parser.add_argument("--span", type=float, default=6.0, help="seconds of the fed progress dialog")
    args = parser.parse_args()
    build = build_tree(args.build)
    report = Report(args.records)
    with XServer() as server, XLatencyProxy(server.name, args.delay / 1000) as proxy:
        env = environment_through(proxy, run_environment(server.name))
        timer = FrameTimer(server.name)
        for _, ours, plain in kinds(build):  # warm the caches of both alike
            first_frame(timer, proxy, ours, env)
            first_frame(timer, proxy, plain, env)
        for kind, ours, plain in kinds(build):
            programs = {"QOR-dialogs": ours, "plain C": plain}
            results = alternate(programs, args.runs, lambda name: first_frame(timer, proxy, programs[name], env))
            report.table(f"remote X, {args.delay:g} ms each way: {kind}", results, ["first_frame_ms", "round_trips"],
                         against="plain C", yardsticks={"plain C"}, note=f"{args.runs} alternating runs each")

        programs = {"QOR-dialogs": [f"{build}/src/QOR-dialogs", "--progress", "--text", "Copying"],
                    "plain C": [f"{build}/bench/plain-progress"]}
        results = alternate(programs, max(1, args.runs // 2), lambda name: fed_progress(
            timer, programs[name], env, args.span))
        report.table(f"remote X, {args.delay:g} ms each way: progress fed 10 labels a second", results,
                     ["first_frame_ms", "frames_per_s", "cpu_ms"], against="plain C", yardsticks={"plain C"},
                     note=f"{args.span:g} s each")


if __name__ == "__main__":
    main()
