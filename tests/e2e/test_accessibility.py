#!/usr/bin/python3
"""What a screen reader finds in each dialog."""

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


if __name__ == "__main__":
    main()
