#include "dialogs/list_geometry.h"

#include <gtk/gtk.h>
#include <gtkmm/cellrenderer.h>
#include <gtkmm/button.h>
#include <gtkmm/treemodel.h>
#include <gtkmm/treepath.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <queue>
#include <string>
#include <unordered_map>
#include <utility>

namespace qor {
namespace {

// Estimates are close but not exact (kerning, shaping), so several of the widest estimates are measured.
constexpr std::size_t candidates_per_column = 24;
constexpr gunichar last_char = 0x10FFFF;

bool breaks_line(gunichar c)
{
    return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool is_control(gunichar c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// One character from the text; a byte that starts no valid sequence counts as a replacement character.
gunichar next_char(const char*& p, const char* end)
{
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x80) {
        ++p;
        return byte;
    }
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || c > last_char) {
        ++p;
        return 0xFFFD;
    }
    p = g_utf8_next_char(p);
    return c;
}

template <typename Visit>
void for_each_char(const Glib::ustring& text, Visit visit)
{
    const std::string& bytes = text.raw();
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end)
        visit(next_char(p, end));
}

// The advance of every character the values use, measured once in a single layout that holds each of them.
class Advances {
public:
    Advances(Gtk::TreeView& view, const std::vector<gunichar>& chars)
    {
        std::string text;
        std::vector<std::pair<gunichar, int>> offsets;
        for (const gunichar c : chars) {
            if (is_control(c))
                continue;
            offsets.emplace_back(c, static_cast<int>(text.size()));
            char utf8[8];
            text.append(utf8, static_cast<std::size_t>(g_unichar_to_utf8(c, utf8)));
        }
        const Glib::RefPtr<Pango::Layout> layout = view.create_pango_layout(text);
        for (const auto& [c, offset] : offsets) {
            const int width = std::abs(layout->index_to_pos(offset).get_width());
            widest_ = std::max(widest_, width);
            if (c < ascii_.size())
                ascii_[c] = width;
            else
                others_[c] = width;
        }
        line_height_ = layout->get_pixel_logical_extents().get_height();
    }

    // Characters that were not measured (controls) count as the widest, so that they are measured exactly.
    int of(gunichar c) const
    {
        if (c < ascii_.size() && !is_control(c))
            return ascii_[c];
        const auto found = others_.find(c);
        return found == others_.end() ? widest_ : found->second;
    }

    // A line that mixes every font the values need is as tall as any single value can be.
    int line_height() const { return line_height_; }

private:
    std::vector<int> ascii_ = std::vector<int>(128, 0);
    std::unordered_map<gunichar, int> others_{};
    int widest_ = 0;
    int line_height_ = 0;
};

const Glib::ustring& value_at(const ListValues& values, int row, int column)
{
    return (*values.values)[static_cast<std::size_t>(row) * static_cast<std::size_t>(values.columns) +
                            static_cast<std::size_t>(column - 1)];
}

// The rows of one column whose values are estimated widest, at most candidates_per_column of them.
std::vector<int> widest_rows(const ListValues& values, int column, const Advances& advances)
{
    using Entry = std::pair<long, int>;  // estimated width, row
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> widest;
    for (int row = 0; row < values.rows; ++row) {
        long width = 0;
        for_each_char(value_at(values, row, column), [&](gunichar c) { width += advances.of(c); });
        if (widest.size() < candidates_per_column) {
            widest.emplace(width, row);
        } else if (width > widest.top().first) {
            widest.pop();
            widest.emplace(width, row);
        }
    }
    std::vector<int> rows;
    for (; !widest.empty(); widest.pop())
        rows.push_back(widest.top().second);
    return rows;
}

struct CellSize {
    int width = 0;
    int height = 0;
};

// What the view itself finds when it measures this row for this column.
CellSize measure_cell(Gtk::TreeViewColumn& column, const Glib::RefPtr<Gtk::TreeModel>& model, int row)
{
    Gtk::TreePath path;
    path.push_back(row);
    const Gtk::TreeModel::iterator iter = model->get_iter(path);
    CellSize size;
    if (!iter)
        return size;
    column.cell_set_cell_data(model, iter, false, false);
    gtk_tree_view_column_cell_get_size(column.gobj(), nullptr, nullptr, nullptr, &size.width, &size.height);
    return size;
}

}  // namespace

bool fix_list_geometry(Gtk::TreeView& view, const ListValues& values)
{
    const Glib::RefPtr<Gtk::TreeModel> model = view.get_model();
    if (!model || values.values == nullptr || values.rows <= 0)
        return false;

    std::vector<bool> seen(last_char + 1, false);
    std::vector<gunichar> chars;
    bool line_breaks = false;
    for (int row = 0; row < values.rows && !line_breaks; ++row) {
        for (int column = values.first_text_column; column <= values.columns; ++column) {
            for_each_char(value_at(values, row, column), [&](gunichar c) {
                line_breaks = line_breaks || breaks_line(c);
                if (!seen[c]) {
                    seen[c] = true;
                    chars.push_back(c);
                }
            });
        }
    }
    if (line_breaks)
        return false;
    const Advances advances(view, chars);

    int separator = 0;
    gtk_widget_style_get(GTK_WIDGET(view.gobj()), "horizontal-separator", &separator, nullptr);
    const bool headers = view.get_headers_visible();

    std::vector<int> widths(static_cast<std::size_t>(values.columns), 0);
    int text_height = 0;
    for (int column = 1; column <= values.columns; ++column) {
        Gtk::TreeViewColumn* view_column = view.get_column(column - 1);
        if (view_column == nullptr)
            return false;
        const bool text = column >= values.first_text_column;
        const std::vector<int> rows = text ? widest_rows(values, column, advances) : std::vector<int>{0};
        int width = 0;
        for (const int row : rows) {
            const CellSize size = measure_cell(*view_column, model, row);
            width = std::max(width, size.width);
            if (text)
                text_height = std::max(text_height, size.height);
        }
        width += separator;
        if (headers) {
            int button_width = 0;
            if (Gtk::Button* button = view_column->get_button()) {
                int natural = 0;
                button->get_preferred_width(button_width, natural);
            }
            width = std::max(width, button_width);
        }
        widths[static_cast<std::size_t>(column - 1)] = width;
    }

    // Values drawn from fallback fonts can make a line taller than the rows measured above; every row then
    // takes the tallest line, so that none is clipped.
    for (int column = values.first_text_column; column <= values.columns; ++column) {
        for (Gtk::CellRenderer* cell : view.get_column(column - 1)->get_cells()) {
            int xpad = 0, ypad = 0;
            cell->get_padding(xpad, ypad);
            const int tallest = advances.line_height() + 2 * ypad;
            if (tallest > text_height)
                cell->set_fixed_size(-1, tallest);
        }
    }

    for (int column = 1; column <= values.columns; ++column) {
        Gtk::TreeViewColumn* view_column = view.get_column(column - 1);
        view_column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
        view_column->set_fixed_width(widths[static_cast<std::size_t>(column - 1)]);
    }
    view.set_fixed_height_mode(true);
    return true;
}

}  // namespace qor
