#pragma once

#include "cli/dialog_options.h"

#include <glibmm/ustring.h>

namespace Gtk {
class Dialog;
class Label;
class Window;
}  // namespace Gtk

namespace qor {

// Title (the script's, else the dialog's default), default size from --width and --height, centred.
void setup_window(Gtk::Window& window, const DialogOptions& options, const char* default_title);

// The content of the dialogs built on a plain dialog: spaced and bordered alike, with the --text label
// on top. Returns the label, null without --text.
Gtk::Label* setup_content_area(Gtk::Dialog& dialog, const DialogOptions& options);

// The option's value when the script gave one, else the dialog's mnemonic default.
Glib::ustring button_label(const Glib::ustring& option_value, const char* default_label);

// Cancel then OK, with the label rule, and OK as the default response; ok_default names OK's label
// when --ok-label is empty.
void add_cancel_ok_buttons(Gtk::Dialog& dialog, const DialogOptions& options, const char* ok_default = "_OK");

// Under a positive --timeout, the dialog gets the timeout response after that many seconds.
void arm_timeout(Gtk::Dialog& dialog, const DialogOptions& options);

// The finishing order every dialog shares: timeout, show, present, run. Returns the response id.
int show_and_run(Gtk::Dialog& dialog, const DialogOptions& options);

}  // namespace qor
