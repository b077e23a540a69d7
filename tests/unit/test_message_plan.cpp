/*
 * Checks plan_message_dialog, which turns the options into a plan of message type, title, buttons,
 * default response and text. The plan is plain data, so the tests compare its fields without
 * opening a window. They go from the defaults of each kind to labels from the command line, then
 * to the text.
 */
#include "dialogs/message_dialog.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

TEST(MessagePlan, EachKindHasItsTypeTitleAndButtons)
{
    const struct {
        DialogKind kind;
        Gtk::MessageType type;
        DefaultTitle title;
        // The order counts, as the vectors are compared element by element: a question has No
        // before Yes.
        std::vector<MessageButton> buttons;
        int default_response;
    } cases[] = {
        {DialogKind::Info, Gtk::MESSAGE_INFO, DefaultTitle::Information, {{"_OK", Gtk::RESPONSE_OK}}, Gtk::RESPONSE_OK},
        {DialogKind::Warning,
         Gtk::MESSAGE_WARNING,
         DefaultTitle::Warning,
         {{"_OK", Gtk::RESPONSE_OK}},
         Gtk::RESPONSE_OK},
        {DialogKind::Error, Gtk::MESSAGE_ERROR, DefaultTitle::Error, {{"_OK", Gtk::RESPONSE_OK}}, Gtk::RESPONSE_OK},
        {DialogKind::Question,
         Gtk::MESSAGE_QUESTION,
         DefaultTitle::Question,
         {{"_No", Gtk::RESPONSE_NO}, {"_Yes", Gtk::RESPONSE_YES}},
         Gtk::RESPONSE_YES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(english_text(c.title));
        // Only the kind is set, so whatever else the plan holds comes from defaults, including the
        // empty text.
        const MessagePlan plan = plan_message_dialog(DialogOptions{.kind = c.kind});
        EXPECT_EQ(plan.type, c.type);
        EXPECT_EQ(plan.default_title, c.title);
        EXPECT_EQ(plan.buttons, c.buttons);
        EXPECT_EQ(plan.default_response, c.default_response);
        EXPECT_EQ(plan.text, "");
    }
}

TEST(MessagePlan, LabelsFromTheCommandLine)
{
    // Labels change what the buttons say and not what they answer: "Stop" still gives RESPONSE_NO
    // and "Continue" RESPONSE_YES, so the exit status does not depend on the wording.
    const MessagePlan question = plan_message_dialog(
        DialogOptions{.kind = DialogKind::Question, .ok_label = "Continue", .cancel_label = "Stop"});
    EXPECT_EQ(question.buttons,
              (std::vector<MessageButton>{{"Stop", Gtk::RESPONSE_NO}, {"Continue", Gtk::RESPONSE_YES}}));
    // A single-button message has no use for the cancel label.
    const MessagePlan info = plan_message_dialog(DialogOptions{.kind = DialogKind::Info, .cancel_label = "Stop"});
    EXPECT_EQ(info.buttons, (std::vector<MessageButton>{{"_OK", Gtk::RESPONSE_OK}}));
}

TEST(MessagePlan, TextIsUnescapedAndMarkupTested)
{
    // Text that is not valid markup is shown as plain text, not refused, and its escapes are
    // replaced all the same: "a < b\\nnext" becomes two lines. no_markup turns markup off even
    // where the text would pass. In the last case the pair of backslashes gives one, and the n
    // after it stays a letter.
    const struct {
        const char* text;
        bool no_markup;
        const char* shown;
        bool markup;
    } cases[] = {
        {"Delete <b>3</b> files?", false, "Delete <b>3</b> files?", true},
        {"Delete <b>3</b> files?", true, "Delete <b>3</b> files?", false},
        {"a < b\\nnext", false, "a < b\nnext", false},
        {"line\\\\n", false, "line\\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const MessagePlan plan =
            plan_message_dialog(DialogOptions{.kind = DialogKind::Error, .text = c.text, .no_markup = c.no_markup});
        EXPECT_EQ(plan.text.raw(), c.shown);
        EXPECT_EQ(plan.use_markup, c.markup);
    }
}

}  // namespace
}  // namespace qor
