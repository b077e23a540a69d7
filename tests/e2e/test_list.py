#!/usr/bin/python3
"""List dialogs: plain, check and radio lists, picked and ended the ways a person does it."""

from Xlib import X, display

from xsession import X11TestCase, main

FRUIT = ["--list", "--column", "Fruit", "apple", "pear", "plum"]
CHECK = ["--list", "--checklist", "--column", "Pick", "--column", "Item"]

# Without headers and without a label the first row starts right inside the list's frame: the content
# area's border of 12 pixels and the frame's line. Points well inside the first row of the first column.
FIRST_ROW_Y = 23
TOGGLE_X = 23
TEXT_X = 60


class Picking(X11TestCase):
    def pick(self, args, keys, status=0, out=b""):
        run = self.run_program(*args)
        window = run.window()
        self.assertEqual(self.server.title(window), "Select items from the list")
        self.server.focus(window)
        for key in keys:
            self.server.key(key)
        self.assertEnds(run, status, out)

    def test_keys_pick_a_row(self):
        cases = [
            ("focus selects the first row", FRUIT, ["alt+o"], b"apple\n"),
            ("down, then OK", FRUIT, ["Down", "alt+o"], b"pear\n"),
            ("Enter on a row accepts it", FRUIT, ["Down", "Down", "Return"], b"plum\n"),
            ("typing finds a row", FRUIT, ["p", "l", "Return"], b"plum\n"),
            ("space accepts the row under the cursor", FRUIT, ["Down", "space"], b"pear\n"),
            ("OK with its own label", FRUIT + ["--ok-label", "_Take"], ["End", "alt+t"], b"plum\n"),
            ("second column printed", ["--list", "--column", "A", "--column", "B", "--print-column", "2",
                                       "a", "1", "b", "2"], ["Down", "alt+o"], b"2\n"),
            ("ALL", ["--list", "--column", "A", "--column", "B", "--print-column", "ALL", "a", "1", "b", "2"],
             ["Down", "alt+o"], b"b|2\n"),
        ]
        for name, args, keys, out in cases:
            with self.subTest(name):
                self.pick(args, keys, 0, out)

    def test_bytes_that_are_not_utf8_come_back_whole(self):
        # A file name in another encoding: shown with a replacement character, answered byte for byte, and
        # nothing on standard error.
        self.pick(["--list", "--column", b"Na\xefme", b"caf\xe9", "tea"], ["alt+o"], 0, b"caf\xe9\n")

    def test_multiple_rows(self):
        xyz = ["--list", "--multiple", "--column", "Letter", "x", "y", "z"]
        cases = [
            ("all", xyz, ["ctrl+a", "alt+o"], b"x|y|z\n"),
            ("all, own separator", xyz + ["--separator", ","], ["ctrl+a", "alt+o"], b"x,y,z\n"),
            ("the last two", xyz, ["End", "shift+Up", "alt+o"], b"y|z\n"),
            ("nothing selected: an empty line", xyz, ["alt+o"], b"\n"),
            ("no such column: one empty text per row", xyz + ["--print-column", "2"], ["End", "shift+Up", "alt+o"],
             b"|\n"),
        ]
        for name, args, keys, out in cases:
            with self.subTest(name):
                self.pick(args, keys, 0, out)

    def test_toggle_lists(self):
        fruit = ["TRUE", "apple", "FALSE", "pear", "1", "plum"]
        cases = [
            ("ticked from the values; the first text column by default", CHECK + fruit, ["alt+o"],
             b"apple|plum\n"),
            ("column 2 named", CHECK + ["--print-column", "2"] + fruit, ["alt+o"], b"apple|plum\n"),
            ("the toggle column named: empty texts", CHECK + ["--print-column", "1"] + fruit, ["alt+o"], b"|\n"),
            ("space ticks the cursor row", CHECK + ["FALSE", "apple", "FALSE", "pear"], ["Down", "space", "alt+o"],
             b"pear\n"),
            ("space unticks it", CHECK + fruit, ["space", "alt+o"], b"plum\n"),
            ("nothing ticked: an empty line", CHECK + ["FALSE", "apple", "no", "pear"], ["alt+o"], b"\n"),
            ("--multiple changes nothing", CHECK + ["--multiple"] + fruit, ["ctrl+a", "alt+o"], b"apple|plum\n"),
            ("a radio list starts with its first active row",
             ["--list", "--radiolist", "--column", "Pick", "--column", "Item", "TRUE", "a", "TRUE", "b"],
             ["alt+o"], b"a\n"),
            ("space moves the radio",
             ["--list", "--radiolist", "--column", "Pick", "--column", "Item", "TRUE", "a", "TRUE", "b", "x", "c"],
             ["End", "space", "alt+o"], b"c\n"),
            ("space on the active radio keeps it",
             ["--list", "--radiolist", "--column", "Pick", "--column", "Item", "TRUE", "a", "FALSE", "b"],
             ["space", "alt+o"], b"a\n"),
        ]
        for name, args, keys, out in cases:
            with self.subTest(name):
                self.pick(args, keys, 0, out)

    def test_clicks(self):
        bare = ["--hide-header"]
        cases = [
            ("a click ticks a box", CHECK + bare + ["FALSE", "apple", "FALSE", "pear"], [(TOGGLE_X, 1)],
             b"apple\n"),
            ("a second click, later, unticks it", CHECK + bare + ["FALSE", "apple", "TRUE", "pear"],
             [(TOGGLE_X, 1), (TOGGLE_X, 1)], b"pear\n"),
            ("a click on a radio button",
             ["--list", "--radiolist", "--column", "P", "--column", "I"] + bare + ["FALSE", "a", "TRUE", "b"],
             [(TOGGLE_X, 1)], b"a\n"),
            ("a click on the text ticks nothing", CHECK + bare + ["FALSE", "apple", "TRUE", "pear"],
             [(TEXT_X, 1)], b"pear\n"),
        ]
        for name, args, clicks, out in cases:
            with self.subTest(name):
                run = self.run_program(*args)
                window = run.window()
                self.server.focus(window)
                for x, _ in clicks:
                    # Half a second apart in the server's own time, so that GTK does not see a double click.
                    self.server.click(window, x, FIRST_ROW_Y, after=0.5)
                self.server.key("alt+o")
                self.assertEnds(run, 0, out)

    def test_a_double_click_answers_what_was_pointed_at(self):
        # Phone, the first row, is unticked; Web, the second, is ticked.
        rows = ["FALSE", "Phone", "TRUE", "Web", "FALSE", "Print"]
        kinds = {
            "radio": ["--list", "--radiolist", "--hide-header", "--column", "", "--column", "Item"] + rows,
            "check": ["--list", "--checklist", "--hide-header", "--column", "", "--column", "Item"] + rows,
            "plain": ["--list", "--multiple", "--hide-header", "--column", "Item", "Phone", "Web", "Print"],
        }
        double_box = [("double", TOGGLE_X)]
        double_text = [("double", TEXT_X)]
        text_then_space = [("click", TEXT_X), ("key", "space")]
        # (gesture, kind, what the gesture leaves: the answer and status, or None while the dialog stays up, and
        # then what Return answers)
        cases = [
            ("double click on the box", "radio", double_box, None, (b"Phone\n", 0)),
            ("double click on the box", "check", double_box, None, (b"Web\n", 0)),
            ("double click on the text", "radio", double_text, (b"Phone\n", 0), None),
            ("double click on the text", "check", double_text, (b"Web\n", 0), None),
            ("double click on the text", "plain", double_text, (b"Phone\n", 0), None),
            ("a click on the text, Space", "radio", text_then_space, None, (b"Phone\n", 0)),
            ("a click on the text, Space", "check", text_then_space, None, (b"Phone|Web\n", 0)),
            ("a click on the text, Space", "plain", text_then_space, (b"Phone\n", 0), None),
            ("a click on the text, Return", "radio", [("click", TEXT_X), ("key", "Return")], (b"Web\n", 0), None),
        ]
        for gesture, kind, steps, ended, after_return in cases:
            with self.subTest(gesture, kind=kind):
                run = self.run_program(*kinds[kind])
                window = run.window()
                self.server.focus(window)
                for what, value in steps:
                    if what == "key":
                        self.server.key(value)
                    else:
                        # Separate gestures half a second apart in the server's own time, so that GTK does not
                        # join them into one.
                        self.server.click(window, value, FIRST_ROW_Y, after=0.5, times=2 if what == "double" else 1)
                if ended is None:
                    self.server.handled(window, run.process)  # fails if the dialog has ended
                    self.server.key("Return")
                    out, status = after_return
                else:
                    out, status = ended
                self.assertEnds(run, status, out)
                print(f"# {gesture:28} {kind:6} -> {out.decode().strip()!r:12} status {status}"
                      f"{'' if ended else ' (the dialog stayed up; Return)'}", flush=True)


class Declining(X11TestCase):
    def test_cancel_and_close_print_nothing(self):
        for how in ("Escape", "alt+c", "close"):
            with self.subTest(how):
                run = self.run_program(*CHECK, "TRUE", "apple")
                window = run.window()
                if how == "close":
                    self.server.close(window)
                else:
                    self.server.focus(window)
                    self.server.key(how)
                self.assertEnds(run, 1)



class ColumnErrors(X11TestCase):
    def test_unusable_columns_fail_before_any_window(self):
        cases = [
            (["--list", "a", "b"], b"QOR-dialogs: --list requires --column\n"),
            (["--list", "--checklist", "TRUE", "a"], b"QOR-dialogs: --list requires --column\n"),
            (["--list", "--checklist", "--column", "Pick", "TRUE", "a"],
             b"QOR-dialogs: --checklist/--radiolist need a toggle column followed by at least one more\n"),
            (["--list", "--radiolist", "--column", "Pick"],
             b"QOR-dialogs: --checklist/--radiolist need a toggle column followed by at least one more\n"),
        ]
        watcher = display.Display(self.server.name)
        self.addCleanup(watcher.close)
        watcher.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        watcher.sync()
        for args, err in cases:
            with self.subTest(args=args):
                self.assertEnds(self.run_program(*args), 255, b"", err)
                watcher.sync()
                mapped = []
                while watcher.pending_events():
                    event = watcher.next_event()
                    if event.type == X.MapNotify:
                        mapped.append(event.window.id)
                self.assertEqual(mapped, [])


class Scale(X11TestCase):
    ROWS = 60000  # about the most rows of two short columns the arguments hold under the default stack limit

    def run_keys(self, args, keys, out):
        run = self.run_program(*args)
        window = run.window()
        self.server.focus(window)
        for key in keys:
            self.server.key(key)
        self.assertEnds(run, 0, out)

    def test_a_long_list_opens_scrolls_and_answers(self):
        plain = ["--list", "--column", "Name"] + [f"r{i}" for i in range(2 * self.ROWS)]
        check = CHECK + [v for i in range(self.ROWS) for v in ("FALSE", f"r{i}")]
        last = f"r{self.ROWS - 1}\n".encode()
        cases = [
            ("the last row", plain, ["End", "alt+o"], f"r{2 * self.ROWS - 1}\n".encode()),
            ("typing finds a row deep in the list", plain, list("r59999") + ["Return"], b"r59999\n"),
            ("space ticks the last row", check, ["End", "space", "alt+o"], last),
        ]
        for name, args, keys, out in cases:
            with self.subTest(name):
                self.run_keys(args, keys, out)

    def test_the_answer_reaches_a_pipe_whole(self):
        # Far more than a pipe holds, written to a shell pipeline: all of it must get through and be
        # flushed before the program ends.
        rows = 20000
        values = [v for i in range(rows) for v in ("TRUE", f"item-{i}")]
        run = self.run_shell('"$0" "$@" | cat; echo "$?" >&2', *CHECK, *values)
        self.server.focus(run.window())
        self.server.key("alt+o")
        status, out, err = run.finish()
        self.assertEqual(out, "|".join(f"item-{i}" for i in range(rows)).encode() + b"\n")
        self.assertEqual((status, err), (0, b"0\n"))


if __name__ == "__main__":
    main()
