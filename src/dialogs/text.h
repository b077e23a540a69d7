#pragma once

#include "cli/dialog_options.h"

#include <glibmm/ustring.h>

#include <string_view>

namespace Gtk {
class Box;
class Container;
class Label;
class Widget;
}  // namespace Gtk

namespace qor {

// The escapes \n, \t and \\ of --text and of progress label lines; nothing else is an escape.
Glib::ustring unescape_text(const Glib::ustring& text);

bool is_valid_markup(const Glib::ustring& text);

// Whether a text is shown as markup: it must parse, and the script must not have said --no-markup.
bool shows_as_markup(const Glib::ustring& text, bool no_markup);

// Text that widgets can show. Bytes that are not UTF-8 (a file name in another encoding, a stray byte in
// a command's output) would make Pango and GTK complain on standard error at every redraw, so they are
// shown as replacement characters; whatever the answer needs keeps its bytes elsewhere.
Glib::ustring displayable_text(std::string_view bytes);

// The label shows the text as markup when shows_as_markup allows it, else literally.
void set_label_text(Gtk::Label& label, const Glib::ustring& text, bool no_markup);

// The --text label at the top of a dialog's content: unescaped, flush left, wrapping unless --no-wrap, not
// selectable. Null, and nothing added, when --text is empty.
Gtk::Label* add_text_label(const DialogOptions& options, Gtk::Box& content_area);

// Lets a screen reader announce the widget by the --text label above it: the label is related to the widget
// and its text becomes the widget's accessible name. Call again when the label's text changes. Does nothing
// without a label.
void name_after_label(Gtk::Widget& widget, Gtk::Label* label);

// No label inside the container wraps, at any depth.
void disable_label_wrap(Gtk::Container& container);

}  // namespace qor
