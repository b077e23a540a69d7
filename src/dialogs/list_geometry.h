#pragma once

#include <glibmm/ustring.h>

#include <vector>

namespace Gtk {
class TreeView;
}

namespace qor {

// The row values behind a view: row r shows values[r * columns + k - 1] in column k. Columns before
// first_text_column hold no text of their own (the toggle of a check or radio list).
struct ListValues {
    const std::vector<Glib::ustring>* values = nullptr;
    int columns = 0;
    int rows = 0;
    int first_text_column = 1;
};

// Gives a view of many rows one row height and fixed column widths, as wide and as tall as measuring every
// row would make them, so that the view never measures its rows in the background. Only the rows that can
// be the widest or the tallest are measured: each value's width is first estimated from the advances of its
// characters, and its height from how far their glyphs reach above and below the baseline, in the fonts
// Pango draws them with (the primary font, a fallback font, or a box showing the code of a character that
// no font has). The view must hold its columns, in column order, and the model already. Returns false and
// changes nothing when the rows cannot share one height, because some value breaks its line.
bool fix_list_geometry(Gtk::TreeView& view, const ListValues& values);

}  // namespace qor
