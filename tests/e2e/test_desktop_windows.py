#!/usr/bin/python3
"""The dialog's window on real desktops, as window managers show it: a launcher's start that the person has
left, or one no launcher could have made, neither hides the dialog nor misplaces it; every dialog is modal
from its first map and listed in the task bar; the window manager shows its whole title; and a tall dialog
stays inside the work area of its monitor, a second one with a dock too. What a window manager decides is read
from what it announces (_NET_ACTIVE_WINDOW, _NET_WM_STATE, _NET_WM_DESKTOP), what the program told the launcher
from the messages on the root window."""

import os

from Xlib import X, Xatom

from desktop_session import DesktopTestCase
from pixels import Screen
from session import TwoMonitorServer, wait_for
from xsession import main

KINDS = [["--info"], ["--warning"], ["--error"], ["--question"], ["--entry"], ["--scale"], ["--progress"],
         ["--list", "--column", "Name", "one"], ["--file-selection"]]
# A launch that the person has long moved on from, in the display's milliseconds.
LONG_AGO_MS = 60000


class LauncherIds(DesktopTestCase):
    def startup_id(self, launched, tag=""):
        return f"launcher-{os.getpid()}{tag}_TIME{launched}"

    def assertLetGo(self, desktop, run, window, startup_id, started):
        """The start reported complete, the dialog tied to no launch and stamped as a window that appears now."""
        desktop.wait_in_front(window, run.process)
        self.assertEqual(desktop.desktop_of(window), desktop.current_desktop())
        self.assertEqual(desktop.leader_startup_id(window), [None, None])
        user_time = desktop.user_time(window)
        if user_time is not None:
            self.assertLess((user_time - started) & 0xFFFFFFFF, LONG_AGO_MS)
        desktop.told(f'remove: ID="{startup_id}"')

    def test_a_spent_launcher_id_neither_hides_nor_misplaces_the_dialog(self):
        for manager in ("openbox", "xfwm4"):
            for moved in (False, True):
                with self.subTest(manager, workspace_changed=moved), self.desktop(manager) as desktop:
                    launched = (desktop.server_time() - LONG_AGO_MS) & 0xFFFFFFFF
                    startup_id = self.startup_id(launched)
                    desktop.announce_launch(startup_id, launched, desktop=0)
                    # Since the launch, the person has clicked into another window, or gone to workspace 2.
                    if moved:
                        desktop.switch_desktop(1)
                    else:
                        desktop.start_typist(typing=False)
                    started = desktop.server_time()
                    run = self.run_program(desktop, "--info", "--text", "Done.", env={"DESKTOP_STARTUP_ID": startup_id})
                    window = run.window()
                    self.assertLetGo(desktop, run, window, startup_id, started)
                    desktop.server.key("Escape")
                    self.assertEnds(run, 1)

    def test_ids_no_launcher_could_have_made_are_let_go(self):
        # Dated ahead of the display's clock, or in bytes that are not UTF-8 (which reach the environment as such,
        # through os.fsencode): neither is a start still going on. Nothing on standard error, either.
        with self.desktop("openbox") as desktop:
            for name, tag, ahead in (("in the future", "", 100000), ("not UTF-8", "-\udcff", 0)):
                with self.subTest(name):
                    started = desktop.server_time()
                    launched = (started + ahead) & 0xFFFFFFFF
                    startup_id = self.startup_id(launched, tag)
                    desktop.announce_launch(startup_id, launched, desktop=0)
                    run = self.run_program(desktop, "--info", "--text", "Done.", env={"DESKTOP_STARTUP_ID": startup_id})
                    window = run.window()
                    self.assertLetGo(desktop, run, window, startup_id, started)
                    desktop.server.close(window)
                    self.assertEnds(run, 1)

    def test_a_fresh_launcher_id_is_joined(self):
        for manager in ("openbox", "xfwm4"):
            with self.subTest(manager), self.desktop(manager) as desktop:
                while True:
                    launched = desktop.server_time()
                    startup_id = self.startup_id(launched)
                    desktop.announce_launch(startup_id, launched, desktop=0)
                    run = self.run_program(desktop, "--info", "--text", "Done.",
                                           env={"DESKTOP_STARTUP_ID": startup_id})
                    window = run.window()
                    joined = desktop.leader_startup_id(window)[1] == startup_id.encode()
                    user_time = desktop.user_time(window)
                    desktop.server.close(window)
                    self.assertEnds(run, 1)
                    if joined:
                        break
                    # Let go of as spent: only where the program took longer than a start lasts to look at it,
                    # which its stamp of the display's time then tells. Then tried again.
                    self.assertIsNotNone(user_time, "a fresh launcher id neither joined nor let go of")
                    self.assertGreater((user_time - launched) & 0xFFFFFFFF, 1000, "a fresh launcher id let go of")


class DialogsOnTheDesktop(DesktopTestCase):
    def test_every_kind_is_modal_from_its_map_and_in_the_task_bar(self):
        # fluxbox and i3 read the state only as the window maps.
        for manager in ("openbox", "fluxbox", "i3"):
            with self.desktop(manager) as desktop:
                for args in KINDS:
                    with self.subTest(manager, kind=args[0]):
                        run = self.run_program(desktop, *args)
                        window = run.window()
                        desktop.wait_in_front(window, run.process)
                        states = desktop.states(window)
                        self.assertIn("_NET_WM_STATE_MODAL", states)
                        self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", states)
                        desktop.server.close(window)
                        self.assertEnds(run, 1)

    def title_bar(self, desktop, window):
        """The pixels of the window manager's title bar over the window, row by row."""
        frame = desktop.frame_of(window)
        _, frame_y, _, _ = desktop.server.geometry(frame)
        _, window_y, _, _ = desktop.server.geometry(window)
        width, _, data = Screen(desktop.server).settled_capture(frame, client=window)
        return width, [data[row * width * 4:(row + 1) * width * 4] for row in range(window_y - frame_y)]

    def shown_title_bar(self, desktop, *args):
        run = self.run_program(desktop, "--info", "--text", "x", *args)
        window = run.window()
        desktop.wait_in_front(window, run.process)
        bar = self.title_bar(desktop, window)
        desktop.server.close(window)
        self.assertEnds(run, 1)
        return bar

    def test_the_window_manager_shows_the_whole_title(self):
        # The title as the window manager draws it on a wide window, found whole on the narrow dialog's title bar.
        titles = ("Information", "Предупреждение", "Copying the photographs to the backup disk")
        for manager in ("openbox", "xfwm4", "icewm", "fluxbox"):
            with self.desktop(manager) as desktop:
                for title in titles:
                    with self.subTest(manager, title=title):
                        wide_width, wide = self.shown_title_bar(desktop, "--title", title, "--width", "800")
                        _, blank = self.shown_title_bar(desktop, "--title", " ", "--width", "800")
                        columns = [x for x in range(wide_width) if any(w[x * 4:x * 4 + 4] != b[x * 4:x * 4 + 4]
                                                                for w, b in zip(wide, blank))]
                        self.assertTrue(columns, "no title drawn on the wide window")
                        text = [row[columns[0] * 4:(columns[-1] + 1) * 4] for row in wide]
                        width, narrow = self.shown_title_bar(desktop, "--title", title)
                        self.assertLess(width, wide_width)
                        found = any(all(row[x * 4:x * 4 + len(text[0])] == line for row, line in zip(narrow, text))
                                    for x in range(width - len(text[0]) // 4 + 1))
                        self.assertTrue(found, f"the title is cut short on a dialog {width} pixels wide")


class SecondMonitor(DesktopTestCase):
    """Two monitors side by side, a dock reserving the top of the second; the person works there."""

    DOCK = 100

    def add_dock(self, desktop, monitor):
        x, y, width, _ = monitor
        dock = desktop.root.create_window(x, y, width, self.DOCK, 0, X.CopyFromParent,
                                          background_pixel=desktop.x.screen().white_pixel)
        dock.change_property(desktop.atom("_NET_WM_WINDOW_TYPE"), Xatom.ATOM, 32,
                             [desktop.atom("_NET_WM_WINDOW_TYPE_DOCK")])
        dock.change_property(desktop.atom("_NET_WM_STRUT_PARTIAL"), Xatom.CARDINAL, 32,
                             [0, 0, self.DOCK, 0, 0, 0, 0, 0, x, x + width - 1, 0, 0])
        # Where it asks to be, as a panel does: window managers place a window without these as they like.
        dock.set_wm_normal_hints(flags=1 | 2 | 4 | 8 | 16 | 32, x=x, y=y, width=width, height=self.DOCK,
                                 min_width=width, min_height=self.DOCK, max_width=width, max_height=self.DOCK)
        dock.map()
        desktop.x.sync()
        wait_for(lambda: desktop.server.geometry(dock)[:2] == (x, y), "the dock in its place")

    def test_a_tall_dialog_stays_inside_the_work_area_of_its_monitor(self):
        text = "\\n".join(f"Line {n} of the report" for n in range(90))
        for manager in ("openbox", "xfwm4", "icewm", "fluxbox"):
            with self.subTest(manager), self.desktop(manager, server_class=TwoMonitorServer) as desktop:
                first, second = desktop.server.monitors
                self.add_dock(desktop, second)
                desktop.start_typist(typing=False, place=(second[0] + 400, second[1] + 400))
                run = self.run_program(desktop, "--info", "--text", text)
                window = run.window()
                desktop.wait_in_front(window, run.process)
                x, y, width, height = desktop.server.geometry(desktop.frame_of(window))
                centre = x + width // 2
                mx, my, mwidth, mheight = second if second[0] <= centre < second[0] + second[2] else first
                top = my + (self.DOCK if (mx, my) == second[:2] else 0)
                self.assertGreaterEqual(x, mx)
                self.assertLessEqual(x + width, mx + mwidth)
                self.assertGreaterEqual(y, top, "the dialog under the dock")
                self.assertLessEqual(y + height, my + mheight, "the dialog off the bottom of its monitor")
                desktop.server.close(window)
                self.assertEnds(run, 1)


if __name__ == "__main__":
    main()
