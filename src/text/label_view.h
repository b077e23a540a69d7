#pragma once

#include <optional>

namespace Gtk {
class Box;
class Label;
class ScrolledWindow;
class TextView;
class Widget;
class Window;
}  // namespace Gtk

namespace qor {

// A read-only text view in a scrolled area, for a text too large for its label: it looks like the label, lets
// Return reach the dialog's default button as the label does, and takes its first focus only after the dialog's
// own widgets.
struct LabelView {
    Gtk::ScrolledWindow* scroller = nullptr;  // owned by the label's parent
    Gtk::TextView* view = nullptr;
};

// The widget packed into the label's box as the label is, with its alignment and margins, that many places after
// it.
void pack_like(Gtk::Box& box, Gtk::Widget& widget, Gtk::Widget& label, int places_after);

// The view, packed beside the label as the label is, and hidden; none when the label is not in a box.
std::optional<LabelView> make_view(Gtk::Label& label, Gtk::Window& window);

// The view shows the label's text, with its markup, and wraps as the label does: long words anywhere.
void fill_view(Gtk::TextView& view, const Gtk::Label& label);

}  // namespace qor
