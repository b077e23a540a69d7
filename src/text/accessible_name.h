#pragma once

namespace Gtk {
class Label;
class Widget;
}  // namespace Gtk

namespace qor {

// Lets a screen reader announce the widget by the --text label above it: the label is related to the widget
// and its text becomes the widget's accessible name. Call again when the label's text changes. Does nothing
// without a label.
void name_after_label(Gtk::Widget& widget, Gtk::Label* label);

}  // namespace qor
