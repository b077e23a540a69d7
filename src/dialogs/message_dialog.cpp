#include "dialogs/message_dialog.h"

#include "dialogs/window.h"
#include "text/accessible_name.h"
#include "text/displayable.h"
#include "text/escapes.h"
#include "text/font_sizes.h"
#include "text/label.h"
#include "text/long_text.h"
#include "text/markup.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <gtk/gtk.h>

namespace qor {
namespace {

// The label that the toolkit shows the message in: the first of the message area.
Gtk::Label* message_label(Gtk::MessageDialog& dialog)
{
    for (Gtk::Widget* child : dialog.get_message_area()->get_children())
        if (auto* label = dynamic_cast<Gtk::Label*>(child))
            return label;
    return nullptr;
}

}  // namespace

void show_message_in_regular_weight(Gtk::MessageDialog& dialog)
{
    if (Gtk::Label* message = message_label(dialog))
        gtk_label_set_attributes(message->gobj(), nullptr);
}

MessagePlan plan_message_dialog(const DialogOptions& options)
{
    MessagePlan plan;
    switch (options.kind) {
    case DialogKind::Warning:
        plan.type = Gtk::MESSAGE_WARNING;
        plan.default_title = DefaultTitle::Warning;
        break;
    case DialogKind::Error:
        plan.type = Gtk::MESSAGE_ERROR;
        plan.default_title = DefaultTitle::Error;
        break;
    case DialogKind::Question:
        plan.type = Gtk::MESSAGE_QUESTION;
        plan.default_title = DefaultTitle::Question;
        break;
    default:
        plan.type = Gtk::MESSAGE_INFO;
        plan.default_title = DefaultTitle::Information;
        break;
    }
    plan.text = unescape_text(displayable_text(options.text.raw()));
    plan.use_markup = shows_as_markup(plan.text, options.no_markup);
    if (options.kind == DialogKind::Question) {
        plan.buttons = {{button_label(options.cancel_label, DefaultButton::No), Gtk::RESPONSE_NO},
                        {button_label(options.ok_label, DefaultButton::Yes), Gtk::RESPONSE_YES}};
        plan.default_response = Gtk::RESPONSE_YES;
    } else {
        plan.buttons = {{button_label(options.ok_label, DefaultButton::Ok), Gtk::RESPONSE_OK}};
        plan.default_response = Gtk::RESPONSE_OK;
    }
    return plan;
}

std::unique_ptr<Gtk::MessageDialog> build_message_dialog(const DialogOptions& options)
{
    const MessagePlan plan = plan_message_dialog(options);
    // The toolkit's own label lays its text out whole each time anything measures it: the text goes into a label
    // of ours in its place, which measures it once for each width, and has the look the toolkit's is given.
    auto built = std::make_unique<Gtk::MessageDialog>("", false, plan.type, Gtk::BUTTONS_NONE, true);
    Gtk::MessageDialog& dialog = *built;
    setup_window(dialog, options, plan.default_title);
    // NOTE: GTK names a message dialog's accessible after its type ("Question"); a screen reader should
    // announce the title the user sees.
    set_accessible_name(dialog, dialog.get_title());
    for (const MessageButton& button : plan.buttons)
        add_dialog_button(dialog, button.label, button.response);
    dialog.set_default_response(plan.default_response);
    show_message_in_regular_weight(dialog);
    if (Gtk::Label* toolkit_label = message_label(dialog)) {
        if (Gtk::Label* message = stand_in_for(*toolkit_label)) {
            show_text_in(*message, plan.use_markup ? hold_font_sizes(plan.text, *message) : TextToShow{plan.text});
            let_text_outgrow_screen(*message);
        }
    }
    if (options.no_wrap)
        disable_label_wrap(*dialog.get_message_area());
    return built;
}

DialogResult message_result(int response)
{
    return DialogResult{status_for_response(response)};
}

ExitStatus run_message_dialog(const DialogOptions& options)
{
    const std::unique_ptr<Gtk::MessageDialog> dialog = build_message_dialog(options);
    return print_answer(message_result(show_and_run(*dialog, options)));
}

}  // namespace qor
