#!/usr/bin/python3
"""Start-up of the --info dialog against plain GTK 3 programs showing the same message.

    bench/startup.py [BUILD_DIR] [--runs N]

Prints medians of the time from exec to the first painted frame, the CPU time and the peak memory,
with ratios against the plain gtkmm program, measured side by side on one private X server, and the
same for QOR-dialogs without any D-Bus session bus.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "tests", "e2e")]
from frame_timer import FrameTimer, compare, print_table  # noqa: E402
from session import SessionBus, XServer, session_environment  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    text = "The backup has finished."
    programs = {
        "QOR-dialogs --info": [f"{build}/src/QOR-dialogs", "--info", "--text", text],
        "plain gtkmm": [f"{build}/bench/plain-message-gtkmm", text],
        "plain C": [f"{build}/bench/plain-message", text],
    }
    with XServer() as server, SessionBus() as bus:
        # No NO_AT_BRIDGE: on a desktop the accessibility bridge starts with every dialog, so it is part of
        # the start-up measured here.
        env = session_environment(server.name, bus)
        os.environ["DISPLAY"] = server.name
        timer = FrameTimer(server.name)
        compare(timer, programs, 2, env=env)  # warm the caches of all three alike
        print(f"With a session bus ({args.runs} alternating runs each):")
        print_table(compare(timer, programs, args.runs, env=env), "plain gtkmm")

        no_bus = {k: v for k, v in env.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
        no_bus["XDG_RUNTIME_DIR"] = "/nonexistent"
        both = {"with bus": (programs["QOR-dialogs --info"], env),
                "without any bus": (programs["QOR-dialogs --info"], no_bus)}
        results = {name: [] for name in both}
        for _ in range(args.runs):
            for name, (argv, environment) in both.items():
                results[name].append(timer.measure(argv, env=environment))
        print("\nQOR-dialogs --info with and without a session bus:")
        print_table(results, "with bus")


if __name__ == "__main__":
    main()
