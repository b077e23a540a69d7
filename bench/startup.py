#!/usr/bin/python3
"""Start-up of the --info dialog against plain GTK 3 programs showing the same message.

    bench/startup.py [BUILD_DIR] [--runs N] [--records FILE]

Prints medians of the time from exec to the first painted frame, the CPU time and the peak memory,
with ratios against the plain gtkmm program, measured side by side on one private X server, and the
same for QOR-dialogs without any D-Bus session bus.
"""


from kit import FrameTimer, Report, SessionBus, XServer, alternate, arguments, build_tree, run_environment

KEYS = ("first_frame_ms", "cpu_ms", "maxrss_kb")


def main():
    parser = arguments(__doc__)
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    build = build_tree(args.build)
    report = Report(args.records)
    text = "The backup has finished."
    programs = {
        "QOR-dialogs --info": [f"{build}/src/QOR-dialogs", "--info", "--text", text],
        "plain gtkmm": [f"{build}/bench/plain-message-gtkmm", text],
        "plain C": [f"{build}/bench/plain-message", text],
    }
    with XServer() as server, SessionBus() as bus:
        # The accessibility bridge stays on: on a desktop it starts with every dialog, so it is part of the
        # start-up measured here. GDK picks its backend itself, as on a desktop.
        env = run_environment(server.name, bus, unset=("NO_AT_BRIDGE", "GDK_BACKEND"))
        timer = FrameTimer(server.name)

        def run(name):
            return timer.measure(programs[name], env=env)

        alternate(programs, 2, run)  # warm the caches of all three alike
        report.table("With a session bus", alternate(programs, args.runs, run), KEYS, against="plain gtkmm",
                     yardsticks={"plain gtkmm", "plain C"}, note=f"{args.runs} alternating runs each")

        no_bus = run_environment(server.name, unset=("NO_AT_BRIDGE", "GDK_BACKEND", "DBUS_SESSION_BUS_ADDRESS"),
                                 env={"XDG_RUNTIME_DIR": "/nonexistent"})
        both = {"with bus": env, "without any bus": no_bus}
        results = alternate(both, args.runs, lambda name: timer.measure(programs["QOR-dialogs --info"], env=both[name]))
        report.table("QOR-dialogs --info with and without a session bus", results, KEYS, against="with bus")


if __name__ == "__main__":
    main()
