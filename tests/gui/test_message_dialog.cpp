/*
 * Builds message dialogs from options and checks their title, buttons, size, markup and wrapping,
 * without showing them. A last test runs one to see its default button decide the exit status. The
 * helpers find the default button and the visible label by their properties, since the toolkit's
 * own message area holds more than one label.
 */
#include "dialogs/message_dialog.h"

#include "support/when_dialog_runs.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace qor {
namespace {

using test::buttons_of;

using test::find_child;
using test::find_children;
using test::WhenDialogRuns;

// Returns null when no button is the default, so callers check the result before using it.
Gtk::Button* default_button(Gtk::Dialog& dialog)
{
    for (Gtk::Button* button : find_children<Gtk::Button>(dialog))
        if (button->has_default())
            return button;
    return nullptr;
}

// The label the message is shown in: of the labels in the message area, the one that showing the dialog shows.
Gtk::Label* shown_message(Gtk::MessageDialog& dialog)
{
    // A label marked to stay out of show_all is hidden when the dialog comes up. Asking for that
    // mark works before the dialog is shown, where asking whether the label is mapped would not.
    for (Gtk::Label* label : find_children<Gtk::Label>(*dialog.get_message_area()))
        if (!label->get_no_show_all())
            return label;
    return nullptr;
}

TEST(MessageDialog, QuestionHasNoThenYesWithYesAsDefault)
{
    const std::unique_ptr<Gtk::MessageDialog> built =
        build_message_dialog(DialogOptions{.kind = DialogKind::Question, .text = "Delete <b>3</b> files?"});
    Gtk::MessageDialog& dialog = *built;
    EXPECT_EQ(dialog.get_title(), "Question");
    EXPECT_EQ(dialog.property_message_type().get_value(), Gtk::MESSAGE_QUESTION);
    Gtk::Label* message = shown_message(dialog);
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->get_use_markup());
    // get_label gives the markup as it was set and get_text what is left once the tags are parsed,
    // so the pair proves that the tags took effect.
    EXPECT_EQ(message->get_label(), "Delete <b>3</b> files?");
    EXPECT_EQ(message->get_text(), "Delete 3 files?");
    // The vectors are compared in order: No has to come before Yes, not just be there.
    EXPECT_EQ(buttons_of(dialog),
              (std::vector<std::pair<Glib::ustring, int>>{{"_No", Gtk::RESPONSE_NO}, {"_Yes", Gtk::RESPONSE_YES}}));
    Gtk::Button* yes = default_button(dialog);
    ASSERT_NE(yes, nullptr);
    // Ties the default button to its response, so that a right label on the wrong response would
    // fail.
    EXPECT_EQ(dialog.get_response_for_widget(*yes), Gtk::RESPONSE_YES);
    EXPECT_TRUE(yes->get_use_underline());
    EXPECT_TRUE(dialog.get_modal());
}

TEST(MessageDialog, TitleLabelsAndSizeFromTheCommandLine)
{
    // The warning is given a cancel label on purpose: the list of buttons below shows that it has
    // OK alone and ignores that label.
    const std::unique_ptr<Gtk::MessageDialog> built = build_message_dialog(DialogOptions{.kind = DialogKind::Warning,
                                                                                         .title = "Disk \\n full",
                                                                                         .ok_label = "_Understood",
                                                                                         .cancel_label = "ignored",
                                                                                         .width = 420});
    Gtk::MessageDialog& dialog = *built;
    EXPECT_EQ(dialog.get_title(), "Disk \\n full");  // titles are never unescaped
    EXPECT_EQ(buttons_of(dialog), (std::vector<std::pair<Glib::ustring, int>>{{"_Understood", Gtk::RESPONSE_OK}}));
    int width = 0, height = 0;
    dialog.get_default_size(width, height);
    EXPECT_EQ(width, 420);
    // A height of -1 leaves it to the toolkit, which uses what the content needs.
    EXPECT_EQ(height, -1);
    EXPECT_EQ(dialog.property_window_position().get_value(), Gtk::WIN_POS_CENTER);
}

TEST(MessageDialog, NoMarkupShowsTagsAndNoWrapReachesEveryLabel)
{
    // 400 letters without a blank, so wrapping could break them only inside the word.
    const std::string long_line(400, 'w');
    for (const bool no_wrap : {false, true}) {
        SCOPED_TRACE(no_wrap ? "--no-wrap" : "wrapping");
        const std::unique_ptr<Gtk::MessageDialog> built = build_message_dialog(DialogOptions{
            .kind = DialogKind::Error, .text = "<b>" + long_line + "</b>", .no_wrap = no_wrap, .no_markup = true});
        Gtk::MessageDialog& dialog = *built;
        ASSERT_NE(shown_message(dialog), nullptr);
        EXPECT_FALSE(shown_message(dialog)->get_use_markup());
        const std::vector<Gtk::Label*> labels = find_children<Gtk::Label>(*dialog.get_message_area());
        ASSERT_FALSE(labels.empty());
        bool shown = false;
        for (Gtk::Label* label : labels) {
            // Checked for each label in the area, whether shown or not, so the option holds
            // whichever of them gets the text.
            EXPECT_EQ(label->get_line_wrap(), !no_wrap);
            // One label with the full text, tags included, is enough; the others may hold
            // something else.
            shown = shown || label->get_text() == "<b>" + long_line + "</b>";
        }
        EXPECT_TRUE(shown);
    }
}

TEST(MessageDialog, EnterPressesTheDefaultButton)
{
    // Activates the default button as Enter does. For a question that is Yes, which the run
    // reports as Ok.
    const WhenDialogRuns press_default([](Gtk::Dialog& dialog) { dialog.activate_default(); });
    EXPECT_EQ(run_message_dialog(DialogOptions{.kind = DialogKind::Question}), ExitStatus::Ok);
}

}  // namespace
}  // namespace qor
