#pragma once

#include "cli/dialog_options.h"
#include "text/markup.h"

#include <glibmm/ustring.h>

namespace Gtk {
class Box;
class Container;
class Label;
}  // namespace Gtk

namespace qor {

void show_text_in(Gtk::Label& label, const TextToShow& shown);

// The label shows the text as markup when shows_as_markup allows it (its font sizes held), else literally. A
// label that may outgrow the screen (long_text.h) is fitted to it again.
void set_label_text(Gtk::Label& label, const Glib::ustring& text, bool no_markup);

// The --text label at the top of a dialog's content: unescaped, flush left, wrapping unless --no-wrap (long words
// break where they must), not selectable; a text too large for the screen is shown in a scrolled view in its
// place (long_text.h). Null, and nothing added, when --text is empty.
Gtk::Label* add_text_label(const DialogOptions& options, Gtk::Box& content_area);

// A label of the kind add_text_label makes, in the place of one the toolkit made (a message dialog's), with its
// look and packing; the toolkit's stays, empty and hidden. Null when the label is not in a box.
Gtk::Label* stand_in_for(Gtk::Label& label);

// For a label whose text is replaced while its window is up (the progress label): a longer text never widens
// the window, but wraps within its width, or under --no-wrap scrolls within it.
void keep_window_width(Gtk::Label& label);

// No label inside the container wraps, at any depth.
void disable_label_wrap(Gtk::Container& container);

}  // namespace qor
