#pragma once

#include <glibmm/ustring.h>

namespace Gtk {
class Label;
class Widget;
}  // namespace Gtk

namespace qor {

// What a screen reader announces the widget by, where that is not the text the widget shows: the whole of a
// text shown cut short, the title the user sees.
void set_accessible_name(Gtk::Widget& widget, const Glib::ustring& name);

// The widget is announced by a mnemonic label as it reads: an underscore marks the access key, two stand for one.
void name_after_mnemonic_label(Gtk::Widget& widget, const Glib::ustring& label);

// Lets a screen reader announce the widget by the --text label above it: the label is related to the widget
// and its text becomes the widget's accessible name. Call again when the label's text changes. Does nothing
// without a label.
void name_after_label(Gtk::Widget& widget, Gtk::Label* label);

}  // namespace qor
