#include "dialogs/entry_dialog.h"

#include "support/when_dialog_runs.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>

#include <optional>
#include <string>

namespace qor {
namespace {

using test::find_child;
using test::find_children;
using test::WhenDialogRuns;

// Its label, field and buttons are those of every plain dialog (test_window.cpp).
TEST(EntryDialog, TitleAndSize)
{
    Gtk::Dialog dialog;
    const EntryWidgets widgets = build_entry_dialog(dialog, DialogOptions{});
    ASSERT_NE(widgets.entry, nullptr);
    EXPECT_EQ(dialog.get_title(), "Add a new entry");
    EXPECT_FALSE(dialog.get_resizable());
    int width = 0, height = 0;
    dialog.get_default_size(width, height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(-1, -1));  // no fallback size
}

TEST(EntryDialog, FieldTextAndVisibility)
{
    const struct {
        const char* name;
        DialogOptions options;
        const char* text;
        bool visible;
    } cases[] = {
        {"empty", {}, "", true},
        {"given", {.entry_text = "guest"}, "guest", true},
        {"escapes stay literal", {.entry_text = "a\\nb\\t"}, "a\\nb\\t", true},
        {"hidden", {.entry_text = "s3cret", .hide_text = true}, "s3cret", false},
        {"UTF-8", {.entry_text = "caf\xc3\xa9 \xe2\x9c\x93"}, "caf\xc3\xa9 \xe2\x9c\x93", true},
        // Bytes that are not UTF-8 cannot be shown; they become replacement characters.
        {"not UTF-8", {.entry_text = "caf\xe9!"}, "caf\xef\xbf\xbd!", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gtk::Dialog dialog;
        const EntryWidgets widgets = build_entry_dialog(dialog, c.options);
        EXPECT_EQ(widgets.entry->get_text().raw(), c.text);
        EXPECT_EQ(widgets.entry->get_visibility(), c.visible);
        EXPECT_TRUE(widgets.entry->get_activates_default());
    }
}

TEST(EntryDialog, ResultIsTheFieldTextOnAcceptanceOnly)
{
    Gtk::Dialog dialog;
    const EntryWidgets widgets = build_entry_dialog(dialog, DialogOptions{.hide_text = true});
    widgets.entry->set_text("typed | \"as is\"");
    EXPECT_EQ(entry_result(widgets, Gtk::RESPONSE_OK), (DialogResult{ExitStatus::Ok, "typed | \"as is\""}));
    EXPECT_EQ(entry_result(widgets, Gtk::RESPONSE_YES), (DialogResult{ExitStatus::Ok, "typed | \"as is\""}));
    EXPECT_EQ(entry_result(widgets, Gtk::RESPONSE_CANCEL), DialogResult{ExitStatus::Cancel});
    EXPECT_EQ(entry_result(widgets, Gtk::RESPONSE_DELETE_EVENT), DialogResult{ExitStatus::Cancel});
    EXPECT_EQ(entry_result(widgets, timeout_response), DialogResult{ExitStatus::Timeout});
}

TEST(EntryDialog, AnInitialTextLeftAloneComesBackByteForByte)
{
    const struct {
        const char* name;
        DialogOptions options;
        const char* typed;  // null: the field is left as it was given
        std::string answer;
    } cases[] = {
        {"not UTF-8, left alone", {.entry_text = "bad\xff\xfe"}, nullptr, "bad\xff\xfe"},
        {"not UTF-8, hidden, left alone", {.entry_text = "caf\xe9", .hide_text = true}, nullptr, "caf\xe9"},
        {"not UTF-8, edited", {.entry_text = "caf\xe9"}, "caf\xc3\xa9", "caf\xc3\xa9"},
        {"not UTF-8, emptied", {.entry_text = "caf\xe9"}, "", ""},
        {"UTF-8, edited", {.entry_text = "guest"}, "root", "root"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gtk::Dialog dialog;
        const EntryWidgets widgets = build_entry_dialog(dialog, c.options);
        if (c.typed != nullptr)
            widgets.entry->set_text(c.typed);
        EXPECT_EQ(entry_result(widgets, Gtk::RESPONSE_OK), (DialogResult{ExitStatus::Ok, c.answer}));
    }
}

// The limit is the toolkit's: its entry keeps that many bytes of UTF-8 and silently drops the rest, so a
// longer initial text is refused rather than answered shortened.
TEST(EntryDialog, TheLongestInitialTextTheFieldHoldsWhole)
{
    // Ending in a character of three bytes, so that a limit counted in characters would show too.
    const std::string longest = std::string(entry_text_limit - 3, 'a') + "\xe2\x9c\x93";
    Gtk::Dialog dialog;
    const EntryWidgets widgets = build_entry_dialog(dialog, DialogOptions{.entry_text = longest});
    EXPECT_EQ(widgets.entry->get_text().raw(), longest);
    EXPECT_EQ(entry_result(widgets, Gtk::RESPONSE_OK), (DialogResult{ExitStatus::Ok, longest}));
    EXPECT_EQ(entry_text_fault(DialogOptions{.entry_text = longest}), std::nullopt);

    Gtk::Entry field;
    field.set_text(longest + "b");
    EXPECT_EQ(field.get_text().bytes(), entry_text_limit);

    const std::string refused = "--entry-text is longer than the 65534 bytes the field can hold";
    const std::string stray = ": it shows each of the 21845 bytes that are not UTF-8 as a character of 3 bytes";
    const struct {
        const char* name;
        std::string text;
        std::string fault;
    } too_long[] = {
        {"one byte more", longest + "b", refused},
        {"100,000 characters", std::string(100000, 'x'), refused},
        // Each stray byte is shown as a replacement character of three bytes: the message says so, for a
        // text that holds far fewer bytes than the limit.
        {"short, but not UTF-8", std::string(entry_text_limit / 3 + 1, '\xff'), refused + stray},
        {"stray bytes among characters", "x" + std::string(entry_text_limit / 3 + 1, '\xfe'), refused + stray},
    };
    for (const auto& c : too_long) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entry_text_fault(DialogOptions{.entry_text = c.text}), c.fault);
    }
    // The most stray bytes the field holds come back byte for byte.
    const std::string most_stray(entry_text_limit / 3, '\xff');
    EXPECT_EQ(entry_text_fault(DialogOptions{.entry_text = most_stray}), std::nullopt);
    Gtk::Dialog stray_dialog;
    const EntryWidgets stray_widgets = build_entry_dialog(stray_dialog, DialogOptions{.entry_text = most_stray});
    EXPECT_EQ(entry_result(stray_widgets, Gtk::RESPONSE_OK), (DialogResult{ExitStatus::Ok, most_stray}));
}

TEST(EntryDialog, EnterInTheFieldAcceptsTheRun)
{
    const struct {
        const char* name;
        DialogOptions options;
        const char* out;
    } cases[] = {
        {"initial text", {.entry_text = "abc"}, "abc\n"},
        {"empty field", {}, "\n"},
        {"hidden", {.entry_text = "pw", .hide_text = true}, "pw\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WhenDialogRuns press_enter([](Gtk::Dialog& d) { find_child<Gtk::Entry>(d)->activate(); });
        ExitStatus status = ExitStatus::Error;
        const std::string out = test::capture_stdout([&] { status = run_entry_dialog(c.options); });
        EXPECT_TRUE(press_enter.acted());
        EXPECT_EQ(status, ExitStatus::Ok);
        EXPECT_EQ(out, c.out);
    }
}

}  // namespace
}  // namespace qor
