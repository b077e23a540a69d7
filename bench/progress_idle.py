#!/usr/bin/python3
"""CPU time and wake-ups of an idle progress dialog over a few seconds (five unless --span says), on a private
Xvfb.

    bench/progress_idle.py [BUILD_DIR] [--span SECONDS]

States: finished and waiting for OK (with and without --pulsate), and waiting for input that does not
come; the plain GTK 3 program of bench/plain_progress.c waiting for input is the yardstick. Figures are
summed over all threads of the process from /proc (run time in nanoseconds, context switches). A
running --pulsate dialog is shown too, as what a busy one costs. Not a test.
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from session import XServer as PrivateX  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def sample(pid):
    run_ns = switches = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                run_ns += int(stat.read().split()[0])
            with open(f"/proc/{pid}/task/{task}/status") as status:
                for line in status:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
        except FileNotFoundError:
            pass
    return run_ns, switches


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
    ns0, sw0 = sample(child.pid)
    time.sleep(span)
    ns1, sw1 = sample(child.pid)
    child.kill()
    child.wait()
    if write_end is not None:
        os.close(write_end)
    return (ns1 - ns0) / 1e6, sw1 - sw0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--span", type=float, default=5.0)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    ours = os.path.join(build, "src", "QOR-dialogs")
    plain = os.path.join(build, "bench", "plain-progress")
    server = PrivateX()
    try:
        env = dict(os.environ, DISPLAY=server.name, NO_AT_BRIDGE="1", GDK_BACKEND="x11")
        states = [
            ("finished, waiting for OK", [ours, "--progress", "--text", "x"], True),
            ("finished after --pulsate", [ours, "--progress", "--text", "x", "--pulsate"], True),
            ("waiting for input", [ours, "--progress", "--text", "x"], False),
            ("plain C, waiting for input", [plain], False),
            ("running --pulsate (busy)", [ours, "--progress", "--text", "x", "--pulsate"], False),
        ]
        print(f"CPU time and context switches over {args.span:g} s")
        print(f"{'state':<30}{'cpu_ms':>10}{'switches':>10}")
        for name, argv, end_input in states:
            cpu_ms, switches = idle_cost(argv, env, end_input, span=args.span)
            print(f"{name:<30}{cpu_ms:10.2f}{switches:10d}")
    finally:
        server.stop()


if __name__ == "__main__":
    main()
