#pragma once

#include <glibmm/ustring.h>

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk

namespace qor {

// Whether the character ends a line where it stands, as Pango breaks lines.
bool breaks_line(gunichar c);

// Whether the text has more than max_lines lines.
bool exceeds_lines(const Glib::ustring& text, int max_lines);

// The first max_lines lines of the text, the last of them ended by an ellipsis; the same text when it has no
// more lines. Pango lays out the lines of one text in time that grows with the square of their number, so a
// widget that shows its text whole is given no more than it can show.
Glib::ustring first_lines(const Glib::ustring& text, int max_lines);

// How high a line of the widget's font is as the widget lays it out, which can be more than the font's own metrics
// say.
int line_height(Gtk::Widget& widget);

// As many lines of the widget's font as fill half of the work area that the window appears on: what a text
// that shares a dialog with others (a button, a list's cell or title, a filter's name) needs to show. Found
// when a text of more than one line first asks: the font's metrics start Pango's fonts, and with them a
// thread, which a dialog of one-line texts starts only once it is shown.
class HalfScreenLines {
public:
    HalfScreenLines(Gtk::Widget& widget, Gtk::Window& window) : widget_(widget), window_(window) {}

    int count();
    bool exceeded_by(const Glib::ustring& text);
    // The text's first lines as above; the same text when it has no more.
    Glib::ustring of(const Glib::ustring& text);

private:
    Gtk::Widget& widget_;
    Gtk::Window& window_;
    int count_ = 0;  // 0 until found
};

}  // namespace qor
