#pragma once

#include "text/markup.h"

#include <glibmm/ustring.h>
#include <pango/pango.h>

namespace Gtk {
class Widget;
}  // namespace Gtk

namespace qor {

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

}  // namespace qor
