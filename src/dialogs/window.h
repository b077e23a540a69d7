#pragma once

#include "cli/dialog_options.h"
#include "dialogs/builtin_texts.h"

#include <glibmm/ustring.h>

namespace Gtk {
class Button;
class Dialog;
class Label;
class Window;
}  // namespace Gtk

namespace qor {

// Title (the script's as given, else the dialog's default in the user's language), default size from
// --width and --height, centred.
void setup_window(Gtk::Window& window, const DialogOptions& options, DefaultTitle default_title);

// A window manager cuts a title short that its title bar has no room for, down to a few letters on a narrow
// dialog: the window is made as wide as its title needs, where the work area has room for that. Call once the
// window's content is shown and fitted to the screen.
void widen_to_title(Gtk::Window& window);

// The content of the dialogs built on a plain dialog: spaced and bordered alike, with the --text label
// on top. Returns the label, null without --text.
Gtk::Label* setup_content_area(Gtk::Dialog& dialog, const DialogOptions& options);

// The option's value when the script gave one, untranslated, bytes that are not UTF-8 shown as replacement
// characters; else the dialog's mnemonic default in the user's language.
Glib::ustring button_label(const Glib::ustring& option_value, DefaultButton default_label);

// A button of the dialog's own row with the label given: as many of its lines as half the work area holds,
// the label's whole text still its accessible name.
Gtk::Button* add_dialog_button(Gtk::Dialog& dialog, const Glib::ustring& label, int response);

// Cancel then OK, with the label rule, and OK as the default response; ok_default names OK's label
// when --ok-label is empty.
void add_cancel_ok_buttons(Gtk::Dialog& dialog, const DialogOptions& options,
                           DefaultButton ok_default = DefaultButton::Ok);

// Under a positive --timeout, the dialog gets the timeout response after that many seconds.
void arm_timeout(Gtk::Dialog& dialog, const DialogOptions& options);

// The finishing order every dialog shares: timeout, show (with its texts fitted to the screen, as wide as its
// title needs, and entering the desktop as desktop/entrance.h says), present, run. Returns the response id.
int show_and_run(Gtk::Dialog& dialog, const DialogOptions& options);

}  // namespace qor
