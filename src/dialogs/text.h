#pragma once

#include "cli/dialog_options.h"

#include <glibmm/ustring.h>
#include <pango/pango.h>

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
// shown as replacement characters, and marks beyond the longest run that is shown are left out
// (screen_text.h); whatever the answer needs keeps its bytes elsewhere.
Glib::ustring displayable_text(std::string_view bytes);

// What a widget is given to show: markup or plain text.
struct TextToShow {
    Glib::ustring text{};
    bool markup = false;
};

// The largest font size that can be shown, in Pango units: in points, and as an absolute size.
struct FontLimit {
    double points = 0.0;
    double pixels = 0.0;
};

// Markup whose font sizes stay within the limit: larger ones (relative sizes counted from the base font) are
// held at it. Markup within the limit comes back unchanged; markup whose sizes no span can hold (scaled past
// any number), and markup whose text holds more marks in a row than are shown, comes back as its plain text.
// The markup must parse.
TextToShow hold_font_sizes(const Glib::ustring& markup, const FontLimit& limit, const PangoFontDescription* base);

// Markup as the widget can show it, held at the largest font that Pango can make: FreeType's 65535 pixels, at
// the widget's resolution and scale, counted from the widget's font.
TextToShow hold_font_sizes(const Glib::ustring& markup, Gtk::Widget& widget);

void show_text_in(Gtk::Label& label, const TextToShow& shown);

// The label shows the text as markup when shows_as_markup allows it (its font sizes held), else literally. A
// label that may outgrow the screen (long_text.h) is fitted to it again.
void set_label_text(Gtk::Label& label, const Glib::ustring& text, bool no_markup);

// The --text label at the top of a dialog's content: unescaped, flush left, wrapping unless --no-wrap (long words
// break where they must), not selectable; a text too large for the screen is shown in a scrolled view in its
// place (long_text.h). Null, and nothing added, when --text is empty.
Gtk::Label* add_text_label(const DialogOptions& options, Gtk::Box& content_area);

// Lets a screen reader announce the widget by the --text label above it: the label is related to the widget
// and its text becomes the widget's accessible name. Call again when the label's text changes. Does nothing
// without a label.
void name_after_label(Gtk::Widget& widget, Gtk::Label* label);

// For a label whose text is replaced while its window is up (the progress label): a longer text never widens
// the window, but wraps within its width, or under --no-wrap scrolls within it.
void keep_window_width(Gtk::Label& label);

// No label inside the container wraps, at any depth.
void disable_label_wrap(Gtk::Container& container);

}  // namespace qor
