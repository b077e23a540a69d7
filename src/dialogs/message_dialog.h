#pragma once

#include "cli/dialog_options.h"
#include "dialogs/answer.h"
#include "dialogs/builtin_texts.h"

#include <gtkmm/enums.h>
#include <gtkmm/messagedialog.h>

#include <memory>
#include <vector>

namespace qor {

struct MessageButton {
    Glib::ustring label{};
    int response = 0;
    bool operator==(const MessageButton&) const = default;
};

// Everything a message dialog shows, decided before the toolkit is involved.
struct MessagePlan {
    Gtk::MessageType type = Gtk::MESSAGE_INFO;
    DefaultTitle default_title = DefaultTitle::Information;
    Glib::ustring text{};
    bool use_markup = false;
    std::vector<MessageButton> buttons{};
    int default_response = 0;
};

// Only for the kinds Info, Warning, Error and Question.
MessagePlan plan_message_dialog(const DialogOptions& options);

// WORKAROUND: the toolkit draws the message of a message dialog in bold when it is not markup, and in the
// regular weight when it is: the same sentence changed its weight with an "&" in it or under --no-markup.
// Every message is drawn in the regular weight, which markup gets.
void show_message_in_regular_weight(Gtk::MessageDialog& dialog);

// The dialog of the plan that the options make, complete with its buttons, ready to run.
std::unique_ptr<Gtk::MessageDialog> build_message_dialog(const DialogOptions& options);

DialogResult message_result(int response);

ExitStatus run_message_dialog(const DialogOptions& options);

}  // namespace qor
