#pragma once

#include "cli/dialog_options.h"

#include <glibmm/ustring.h>

#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Box;
class Container;
class Dialog;
class Label;
class Widget;
class Window;
}  // namespace Gtk

namespace qor {

// The response a dialog gets when --timeout runs out; no toolkit control emits it.
constexpr int timeout_response = 5;

struct DialogResult {
    ExitStatus status = ExitStatus::Cancel;
    std::optional<std::string> answer{};  // the line to print, without its newline
    bool operator==(const DialogResult&) const = default;
};

// OK and Yes accept, the timeout response times out, everything else (No, Cancel, closed) declines.
ExitStatus status_for_response(int response);

void setup_window(Gtk::Window& window, const DialogOptions& options, const char* default_title);
Glib::ustring unescape_text(const Glib::ustring& text);
bool is_valid_markup(const Glib::ustring& text);

// Null, and nothing added, when --text is empty.
Gtk::Label* add_text_label(const DialogOptions& options, Gtk::Box& content_area);

// Lets a screen reader announce the widget by the --text label above it: the label is related to the widget
// and its text becomes the widget's accessible name. Call again when the label's text changes. Does nothing
// without a label.
void name_after_label(Gtk::Widget& widget, Gtk::Label* label);

void disable_label_wrap(Gtk::Container& container);
void arm_timeout(Gtk::Dialog& dialog, const DialogOptions& options);

// The option's value when the script gave one, else the dialog's mnemonic default.
Glib::ustring button_label(const Glib::ustring& option_value, const char* default_label);

// Cancel then OK, with the label rule, and OK as the default response; ok_default names OK's label
// when --ok-label is empty.
void add_cancel_ok_buttons(Gtk::Dialog& dialog, const DialogOptions& options, const char* ok_default = "_OK");

// The finishing order every dialog shares: timeout, show, present, run. Returns the response id.
int show_and_run(Gtk::Dialog& dialog, const DialogOptions& options);

// The values with the separator between them; answers of several values are built this way.
std::string join_with_separator(const std::vector<std::string>& values, const Glib::ustring& separator);

// Writes the answer line, if any, and flushes. A write that fails turns the result into an error.
ExitStatus print_answer(const DialogResult& result);

}  // namespace qor
