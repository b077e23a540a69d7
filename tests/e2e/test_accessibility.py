#!/usr/bin/python3
"""What a screen reader finds in each dialog."""

import subprocess

from a11y_session import AccessibilityTestCase
from xsession import main


class MessageAccessibility(AccessibilityTestCase):
    def test_question_title_text_and_buttons_with_mnemonics(self):
        run = self.run_accessible("--question", "--title", "Clean up", "--text", "Delete <b>3</b> files?")
        self.server.wait_window(run.process)
        tree = self.tree(run, lambda t: len(t.find("push button")) == 2)
        alert = tree.find("alert")
        self.assertEqual([a.name for a in alert], ["Clean up"])
        self.assertIn("Delete 3 files?", [label.text for label in tree.find("label")])
        buttons = {b.name: b.actions.get("click") for b in tree.find("push button")}
        self.assertEqual(buttons, {"No": "<Alt>n", "Yes": "<Alt>y"})
        self.server.close(self.server.wait_window(run.process))
        self.assertEnds(run, 1)

    def test_custom_labels_keep_their_mnemonics(self):
        run = self.run_accessible("--warning", "--text", "Disk full", "--ok-label", "_Understood")
        tree = self.tree(run, lambda t: t.find("push button"))
        self.assertEqual({b.name: b.actions.get("click") for b in tree.find("push button")},
                         {"Understood": "<Alt>u"})
        self.server.close(self.server.wait_window(run.process))
        self.assertEnds(run, 1)


class DialogAccessibility(AccessibilityTestCase):
    def close_and_expect(self, run, status):
        self.server.close(self.server.wait_window(run.process))
        self.assertEnds(run, status)

    def test_check_list_headers_rows_and_states(self):
        run = self.run_accessible("--list", "--checklist", "--text", "Pick fruit", "--column", "Pick",
                                  "--column", "Fruit", "TRUE", "apple", "FALSE", "pear", "1", "plum")
        tree = self.tree(run, lambda t: len(t.find("table cell")) == 6)
        [table] = tree.find("table")
        self.assertEqual(table.name, "Pick fruit")
        self.assertEqual([h.name for h in tree.find("table column header")], ["Pick", "Fruit"])
        cells = tree.find("table cell")
        toggles, names = cells[0::2], cells[1::2]
        self.assertEqual([c.name for c in names], ["apple", "pear", "plum"])
        self.assertEqual([("checked" in c.states) for c in toggles], [True, False, True])
        self.assertIn("toggle", toggles[0].actions)
        self.close_and_expect(run, 1)

    def test_entry_is_named_by_its_label_and_hidden_text_is_a_password(self):
        for hidden in (False, True):
            with self.subTest(hidden=hidden):
                run = self.run_accessible("--entry", "--text", "Password:", "--entry-text", "x",
                                          *(["--hide-text"] if hidden else []))
                role = "password text" if hidden else "text"
                tree = self.tree(run, lambda t: t.find(role) and t.find("push button"))
                [field] = tree.find(role)
                self.assertEqual(field.name, "Password:")
                self.assertIn("editable", field.states)
                self.assertEqual({b.name: b.actions.get("click") for b in tree.find("push button")},
                                 {"Cancel": "<Alt>c", "OK": "<Alt>o"})
                self.close_and_expect(run, 1)

    def test_progress_bar_value_and_name_follow_the_input(self):
        run = self.run_accessible("--progress", "--text", "Copying", stdin=subprocess.PIPE)
        tree = self.tree(run, lambda t: t.find("progress bar"))
        [bar] = tree.find("progress bar")
        self.assertEqual((bar.name, bar.value), ("Copying", 0.0))
        run.process.stdin.write(b"# Copying <b>photos</b>\n42\n")
        run.process.stdin.flush()
        tree = self.tree(run, lambda t: t.find("progress bar")[0].value == 0.42)
        self.assertEqual(tree.find("progress bar")[0].name, "Copying photos")
        self.close_and_expect(run, 1)

    def test_slider_value_and_name(self):
        run = self.run_accessible("--scale", "--text", "Volume", "--value", "30")
        tree = self.tree(run, lambda t: t.find("slider"))
        [slider] = tree.find("slider")
        self.assertEqual((slider.name, slider.value), ("Volume", 30.0))
        self.close_and_expect(run, 1)


if __name__ == "__main__":
    main()
