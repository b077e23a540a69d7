#include "text/lines.h"

#include "screen/work_area.h"

#include <glib.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <string>

namespace qor {
namespace {

// The byte offset of the break that ends the max_lines-th line, or npos when the text has no more lines.
std::size_t end_of_lines(const std::string& bytes, int max_lines)
{
    int lines = 1;
    const char* const start = bytes.data();
    const char* const end = start + bytes.size();
    for (const char* p = start; p < end;) {
        // ASCII is taken as it stands, without decoding: most values are nothing else.
        const bool ascii = static_cast<unsigned char>(*p) < 0x80;
        const gunichar c = ascii ? static_cast<gunichar>(*p) : g_utf8_get_char(p);
        const char* next = ascii ? p + 1 : g_utf8_next_char(p);
        if (breaks_line(c)) {
            if (lines == max_lines)
                return static_cast<std::size_t>(p - start);
            ++lines;
            // A carriage return and a line feed end one line together.
            if (c == '\r' && next < end && *next == '\n')
                ++next;
        }
        p = next;
    }
    return std::string::npos;
}

}  // namespace

bool breaks_line(gunichar c)
{
    return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

int line_height(Gtk::Widget& widget)
{
    int width = 0;
    int height = 0;
    widget.create_pango_layout("X")->get_pixel_size(width, height);
    return std::max(1, height);
}

int HalfScreenLines::count()
{
    if (count_ > 0)
        return count_;
    count_ = std::max(1, limits_within(work_area_of(window_)).height / 2 / line_height(widget_));
    return count_;
}

bool HalfScreenLines::exceeded_by(const Glib::ustring& text)
{
    return exceeds_lines(text, 1) && exceeds_lines(text, count());
}

Glib::ustring HalfScreenLines::of(const Glib::ustring& text)
{
    return exceeded_by(text) ? first_lines(text, count()) : text;
}

bool exceeds_lines(const Glib::ustring& text, int max_lines)
{
    return end_of_lines(text.raw(), max_lines) != std::string::npos;
}

Glib::ustring first_lines(const Glib::ustring& text, int max_lines)
{
    const std::size_t end = end_of_lines(text.raw(), max_lines);
    if (end == std::string::npos)
        return text;
    return Glib::ustring(text.raw().substr(0, end) + "\u2026");
}

}  // namespace qor
