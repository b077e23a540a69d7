#!/usr/bin/python3
"""CPU time and wake-ups of an idle progress dialog over a few seconds (five unless --span says), on a private
Xvfb.

    bench/progress_idle.py [BUILD_DIR] [--span SECONDS] [--records FILE]

States: finished and waiting for OK (with and without --pulsate), and waiting for input that does not
come; the plain GTK 3 program of bench/plain_progress.c waiting for input is the yardstick. Figures are
summed over all threads of the process from /proc (run time in nanoseconds, context switches). A
running --pulsate dialog is shown too, as what a busy one costs. Not a test.
"""

import os
import subprocess
import time

from kit import Report, XServer, arguments, build_tree, context_switches, cpu_seconds, run_environment


def sample(pid):
    return cpu_seconds(pid), context_switches(pid)


def idle_cost(argv, env, end_input, span=5.0):
    read_end, write_end = os.pipe()
    child = subprocess.Popen(argv, stdin=read_end, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    os.close(read_end)
    os.write(write_end, b"30\n")
    time.sleep(1.0)
    if end_input:
        os.close(write_end)
        write_end = None
    time.sleep(1.0)  # the buttons' state transitions play out
    cpu0, switches0 = sample(child.pid)
    time.sleep(span)
    cpu1, switches1 = sample(child.pid)
    child.kill()
    child.wait()
    if write_end is not None:
        os.close(write_end)
    return {"cpu_ms": (cpu1 - cpu0) * 1000, "switches": switches1 - switches0}


def main():
    parser = arguments(__doc__)
    parser.add_argument("--span", type=float, default=5.0)
    args = parser.parse_args()
    build = build_tree(args.build)
    report = Report(args.records)
    ours = os.path.join(build, "src", "QOR-dialogs")
    plain = os.path.join(build, "bench", "plain-progress")
    with XServer() as server:
        env = run_environment(server.name)
        states = [
            ("finished, waiting for OK", [ours, "--progress", "--text", "x"], True),
            ("finished after --pulsate", [ours, "--progress", "--text", "x", "--pulsate"], True),
            ("waiting for input", [ours, "--progress", "--text", "x"], False),
            ("plain C, waiting for input", [plain], False),
            ("running --pulsate (busy)", [ours, "--progress", "--text", "x", "--pulsate"], False),
        ]
        results = {name: [idle_cost(argv, env, end_input, span=args.span)] for name, argv, end_input in states}
        report.table("idle", results, ["cpu_ms", "switches"], against="plain C, waiting for input",
                     yardsticks={"plain C, waiting for input"},
                     note=f"CPU time and context switches over {args.span:g} s")


if __name__ == "__main__":
    main()
