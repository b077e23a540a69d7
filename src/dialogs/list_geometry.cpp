#include "dialogs/list_geometry.h"

#include "text/lines.h"

#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderer.h>
#include <gtkmm/treemodel.h>
#include <gtkmm/treepath.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <climits>
#include <compare>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <queue>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor {
namespace {

// Estimates are close but not exact (kerning, shaping), so several of the widest estimates are measured.
constexpr std::size_t candidates_per_column = 24;
// The heights of a column come from a handful of fonts and missing-glyph boxes, so there are few pairs of
// tallest ascent and deepest descent; were there more, the tallest of them are measured.
constexpr std::size_t height_classes_per_column = 32;
constexpr gunichar last_char = 0x10FFFF;

bool is_control(gunichar c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// Pango picks no font for these: they take the font of the text around them, so they are measured where
// they follow a character that did pick one.
bool keeps_font(gunichar c)
{
    if (c < 0x80)
        return c <= 0x20 || c == 0x7F;
    switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_SURROGATE:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
        return true;
    case G_UNICODE_SPACE_SEPARATOR:
        return c != 0x1680;  // the Ogham space mark is a visible glyph
    default:
        return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);  // variation selectors
    }
}

GUnicodeScript own_script(gunichar c)
{
    if (c < 0x80)
        return g_ascii_isalpha(static_cast<int>(c)) ? G_UNICODE_SCRIPT_LATIN : G_UNICODE_SCRIPT_COMMON;
    return g_unichar_get_script(c);
}

bool is_neutral(GUnicodeScript script)
{
    return script == G_UNICODE_SCRIPT_COMMON || script == G_UNICODE_SCRIPT_INHERITED;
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

// Visits every character with the script of the run Pango puts it in, since the fonts it falls back to
// depend on that script: digits, punctuation, spaces and combining marks belong to the script before them,
// or, at the start of the text, to the first one after them.
template <typename Visit>
void for_each_char_in_run(const Glib::ustring& text, std::vector<gunichar>& leading, Visit visit)
{
    GUnicodeScript run = G_UNICODE_SCRIPT_COMMON;
    bool started = false;
    leading.clear();
    for_each_char(text, [&](gunichar c) {
        const GUnicodeScript own = own_script(c);
        if (!is_neutral(own)) {
            run = own;
            if (!started) {
                started = true;
                for (const gunichar before : leading)
                    visit(run, before);
            }
            visit(run, c);
        } else if (started) {
            visit(run, c);
        } else {
            leading.push_back(c);
        }
    });
    if (!started) {
        for (const gunichar c : leading)
            visit(G_UNICODE_SCRIPT_COMMON, c);
    }
}

// Most values are plain ASCII, whose characters all fall in one run: of Latin when the value holds a letter,
// else of no script. Such values take a plain byte loop instead of the walk above.
enum class AsciiRun { None, Latin, Common };

AsciiRun ascii_run(const std::string& bytes)
{
    bool letter = false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (const unsigned char* const end = p + bytes.size(); p < end; ++p) {
        if (*p >= 0x80)
            return AsciiRun::None;
        const unsigned lower = *p | 0x20U;
        letter = letter || (lower >= 'a' && lower <= 'z');
    }
    return letter ? AsciiRun::Latin : AsciiRun::Common;
}

// How far a character's glyph reaches above and below the baseline, in Pango units. A line is as tall as
// its highest ascent and its deepest descent, wherever they come from.
struct Extents {
    int ascent = INT_MIN;
    int descent = INT_MIN;

    void cover(const Extents& other)
    {
        ascent = std::max(ascent, other.ascent);
        descent = std::max(descent, other.descent);
    }
    auto operator<=>(const Extents&) const = default;
};

// The advance and extents of each ASCII character in one kind of run. Read for every character of every
// value, so plain arrays read through a pointer, which stay cheap in a build without optimisation too.
struct AsciiMetrics {
    int advance[128] = {};
    int ascent[128] = {};
    int descent[128] = {};
};

// Drawing a value that reaches this far is never estimated: it is measured.
constexpr Extents unmeasured{INT_MAX / 4, INT_MAX / 4};

// The characters that the values use in runs of one script, and what each of them measured there.
struct ScriptChars {
    std::vector<gunichar> chars{};
    // An index into the extents that CharMetrics measured; -1 for a character not used, -2 until measured.
    int ascii_extents[128] = {};
    std::unordered_map<gunichar, int> other_extents{};  // as ascii_extents

    ScriptChars() { std::fill(std::begin(ascii_extents), std::end(ascii_extents), -1); }

    void add(gunichar c)
    {
        if (c < 128) {
            if (ascii_extents[c] != -1)
                return;
            ascii_extents[c] = -2;
        } else if (!other_extents.emplace(c, -2).second) {
            return;
        }
        chars.push_back(c);
    }
    int& slot(gunichar c) { return c < 128 ? ascii_extents[c] : other_extents[c]; }
    int find(gunichar c) const
    {
        if (c < 128)
            return ascii_extents[c];
        const auto found = other_extents.find(c);
        return found == other_extents.end() ? -1 : found->second;
    }
};

// The order in which a script's characters are laid out to be measured: a character that picks its own font
// leads, and the characters that keep the font before them follow it; after it again come the others.
std::vector<gunichar> measuring_order(GUnicodeScript script, const std::vector<gunichar>& chars)
{
    const auto picks = [&](gunichar c) { return !keeps_font(c) && (is_neutral(script) || !is_neutral(own_script(c))); };
    const auto lead = std::find_if(chars.begin(), chars.end(), picks);
    std::vector<gunichar> order;
    if (lead != chars.end())
        order.push_back(*lead);
    for (const gunichar c : chars) {
        if (keeps_font(c))
            order.push_back(c);
    }
    if (lead != chars.end())
        order.push_back(*lead);
    for (const gunichar c : chars) {
        if (!keeps_font(c) && (lead == chars.end() || c != *lead))
            order.push_back(c);
    }
    return order;
}

// The characters as UTF-8, with the byte offset at which each of them starts.
std::string utf8_of(const std::vector<gunichar>& chars, std::vector<int>& offsets)
{
    std::string text;
    for (const gunichar c : chars) {
        offsets.push_back(static_cast<int>(text.size()));
        char utf8[8];
        text.append(utf8, static_cast<std::size_t>(g_unichar_to_utf8(c, utf8)));
    }
    return text;
}

// Each glyph's advance and extents in a laid out text, kept at the first byte of the characters it draws.
struct Clusters {
    std::vector<int> width{};
    std::vector<Extents> extents{};
    std::vector<bool> starts{};
};

Clusters clusters_of(PangoLayout* layout, std::size_t bytes)
{
    Clusters clusters{std::vector<int>(bytes + 1, 0), std::vector<Extents>(bytes + 1),
                      std::vector<bool>(bytes + 1, false)};
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        const PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        if (run == nullptr || run->item->analysis.font == nullptr)
            continue;
        const PangoGlyphString* glyphs = run->glyphs;
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            const auto byte = static_cast<std::size_t>(run->item->offset + glyphs->log_clusters[i]);
            PangoRectangle logical{};
            pango_font_get_glyph_extents(run->item->analysis.font, glyphs->glyphs[i].glyph, nullptr, &logical);
            clusters.width[byte] += glyphs->glyphs[i].geometry.width;
            clusters.extents[byte].cover(Extents{-logical.y, logical.y + logical.height});
            clusters.starts[byte] = true;
        }
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    return clusters;
}

// The advance of every character the values use and the extents of its glyph, measured in one layout per
// script that holds every character used in runs of that script, so that each is drawn with the font Pango
// picks for it in the values themselves: a fallback font, or a box showing its code when no font has it.
class CharMetrics {
public:
    CharMetrics(Gtk::TreeView& view, std::map<GUnicodeScript, ScriptChars>& scripts) : scripts_(scripts)
    {
        for (auto& [script, chars] : scripts)
            measure(view, script, chars);
        fill_ascii(latin_, G_UNICODE_SCRIPT_LATIN);
        fill_ascii(common_, G_UNICODE_SCRIPT_COMMON);
    }

    const AsciiMetrics& ascii(AsciiRun run) const { return run == AsciiRun::Latin ? latin_ : common_; }

    // Characters whose advance was not measured (controls) count as the widest, so that they are measured
    // exactly.
    int advance(gunichar c) const
    {
        if (c < ascii_.size() && !is_control(c))
            return ascii_[c];
        const auto found = others_.find(c);
        return found == others_.end() ? widest_ : found->second;
    }

    // The extents of characters in runs of a script, finding the characters of that script once for a run.
    class Lookup {
    public:
        explicit Lookup(const CharMetrics& metrics) : metrics_(metrics) {}

        const Extents& extents(GUnicodeScript script, gunichar c)
        {
            if (chars_ == nullptr || script != script_) {
                const auto found = metrics_.scripts_.find(script);
                chars_ = found == metrics_.scripts_.end() ? nullptr : &found->second;
                script_ = script;
            }
            const int index = chars_ == nullptr ? -1 : chars_->find(c);
            return index < 0 ? unmeasured : metrics_.extents_[static_cast<std::size_t>(index)];
        }

    private:
        const CharMetrics& metrics_;
        const ScriptChars* chars_ = nullptr;
        GUnicodeScript script_ = G_UNICODE_SCRIPT_COMMON;
    };

private:
    void fill_ascii(AsciiMetrics& metrics, GUnicodeScript script)
    {
        Lookup lookup(*this);
        for (gunichar c = 0; c < 128; ++c) {
            metrics.advance[c] = advance(c);
            metrics.ascent[c] = lookup.extents(script, c).ascent;
            metrics.descent[c] = lookup.extents(script, c).descent;
        }
    }

    void measure(Gtk::TreeView& view, GUnicodeScript script, ScriptChars& chars)
    {
        const std::vector<gunichar> order = measuring_order(script, chars.chars);
        std::vector<int> offsets;
        const std::string text = utf8_of(order, offsets);
        const Glib::RefPtr<Pango::Layout> layout = view.create_pango_layout(text);
        const Clusters clusters = clusters_of(layout->gobj(), text.size());

        // A character drawn together with the ones before it (a mark on its letter, a ligature) shares
        // their glyphs: their extents, and its even share of their advance.
        for (std::size_t first = 0; first < order.size();) {
            std::size_t end = first + 1;
            while (end < order.size() && !clusters.starts[static_cast<std::size_t>(offsets[end])])
                ++end;
            const auto byte = static_cast<std::size_t>(offsets[first]);
            const int share = std::abs(clusters.width[byte]) / static_cast<int>(end - first);
            for (std::size_t i = first; i < end; ++i)
                record(chars, order[i], share, clusters.extents[byte]);
            first = end;
        }
    }

    void record(ScriptChars& chars, gunichar c, int width, const Extents& extents)
    {
        int& slot = chars.slot(c);
        if (slot < 0) {
            slot = static_cast<int>(extents_.size());
            extents_.push_back(extents);
        } else {
            extents_[static_cast<std::size_t>(slot)].cover(extents);
        }
        if (is_control(c))
            return;
        widest_ = std::max(widest_, width);
        int& advance = c < ascii_.size() ? ascii_[c] : others_[c];
        advance = std::max(advance, width);
    }

    const std::map<GUnicodeScript, ScriptChars>& scripts_;
    std::vector<Extents> extents_{};
    std::vector<int> ascii_ = std::vector<int>(128, 0);
    std::unordered_map<gunichar, int> others_{};
    int widest_ = 0;
    AsciiMetrics latin_{};
    AsciiMetrics common_{};
};

const Glib::ustring& value_at(const ListValues& values, int row, int column)
{
    return (*values.values)[static_cast<std::size_t>(row) * static_cast<std::size_t>(values.columns) +
                            static_cast<std::size_t>(column - 1)];
}

// The rows of one column worth measuring: those whose values are estimated widest, and one for each pair
// of tallest ascent and deepest descent that the values reach.
std::vector<int> rows_to_measure(const ListValues& values, int column, const CharMetrics& metrics)
{
    using Entry = std::pair<long, int>;  // estimated width, row
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> widest;
    std::map<Extents, int> first_reaching;  // an empty value reaches nothing, and is measured too
    Extents last_reach = unmeasured;
    CharMetrics::Lookup lookup(metrics);
    std::vector<gunichar> leading;
    for (int row = 0; row < values.rows; ++row) {
        const Glib::ustring& value = value_at(values, row, column);
        long width = 0;
        Extents reach;
        if (const AsciiRun run = ascii_run(value.raw()); run != AsciiRun::None) {
            const AsciiMetrics& ascii = metrics.ascii(run);
            const std::string& bytes = value.raw();
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
            for (const unsigned char* const end = p + bytes.size(); p < end; ++p) {
                width += ascii.advance[*p];
                if (ascii.ascent[*p] > reach.ascent)
                    reach.ascent = ascii.ascent[*p];
                if (ascii.descent[*p] > reach.descent)
                    reach.descent = ascii.descent[*p];
            }
        } else {
            for_each_char_in_run(value, leading, [&](GUnicodeScript script, gunichar c) {
                width += metrics.advance(c);
                reach.cover(lookup.extents(script, c));
            });
        }
        if (widest.size() < candidates_per_column) {
            widest.emplace(width, row);
        } else if (width > widest.top().first) {
            widest.pop();
            widest.emplace(width, row);
        }
        if (row == 0 || reach != last_reach) {
            first_reaching.emplace(reach, row);
            last_reach = reach;
        }
    }

    std::vector<std::pair<long, int>> reaches;  // height, row
    for (const auto& [reach, row] : first_reaching)
        reaches.emplace_back(static_cast<long>(reach.ascent) + reach.descent, row);
    std::sort(reaches.begin(), reaches.end(), std::greater<>());
    if (reaches.size() > height_classes_per_column)
        reaches.resize(height_classes_per_column);

    std::vector<int> rows;
    for (; !widest.empty(); widest.pop())
        rows.push_back(widest.top().second);
    for (const auto& reach : reaches)
        rows.push_back(reach.second);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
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

// Every character of the text values, by the script of the run it is drawn in. False when a value breaks its
// line, so that the rows cannot share one height.
bool collect_chars_by_script(const ListValues& values, std::map<GUnicodeScript, ScriptChars>& scripts)
{
    ScriptChars* current = nullptr;
    GUnicodeScript current_script = G_UNICODE_SCRIPT_COMMON;
    const auto chars_of = [&](GUnicodeScript script) -> ScriptChars& {
        if (current == nullptr || script != current_script) {
            current = &scripts[script];
            current_script = script;
        }
        return *current;
    };
    std::vector<gunichar> leading;
    bool line_breaks = false;
    for (int row = 0; row < values.rows && !line_breaks; ++row) {
        for (int column = values.first_text_column; column <= values.columns; ++column) {
            const Glib::ustring& value = value_at(values, row, column);
            if (const AsciiRun run = ascii_run(value.raw()); run != AsciiRun::None) {
                ScriptChars& chars =
                    chars_of(run == AsciiRun::Latin ? G_UNICODE_SCRIPT_LATIN : G_UNICODE_SCRIPT_COMMON);
                const std::string& bytes = value.raw();
                const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
                for (const unsigned char* const end = p + bytes.size(); p < end; ++p) {
                    if (chars.ascii_extents[*p] == -1) {
                        line_breaks = line_breaks || breaks_line(*p);
                        chars.add(*p);
                    }
                }
                continue;
            }
            for_each_char_in_run(value, leading, [&](GUnicodeScript script, gunichar c) {
                line_breaks = line_breaks || breaks_line(c);
                chars_of(script).add(c);
            });
        }
    }
    return !line_breaks;
}

// The width of each column, its header's included, and the height of the tallest text cell measured in the
// visible columns (the view measures no other).
struct ColumnSizes {
    std::vector<int> widths{};
    int text_height = 0;
};

// A column is at least as wide as its header, when the headers are shown.
int header_width(Gtk::TreeViewColumn& column)
{
    int width = 0;
    if (Gtk::Button* button = column.get_button()) {
        int natural = 0;
        button->get_preferred_width(width, natural);
    }
    return width;
}

// Measures the rows of each column that can be the widest or the tallest; none when the view lacks a column.
std::optional<ColumnSizes> size_columns(Gtk::TreeView& view, const ListValues& values, const CharMetrics& metrics)
{
    const Glib::RefPtr<Gtk::TreeModel> model = view.get_model();
    int separator = 0;
    gtk_widget_style_get(GTK_WIDGET(view.gobj()), "horizontal-separator", &separator, nullptr);
    const bool headers = view.get_headers_visible();

    ColumnSizes sizes{std::vector<int>(static_cast<std::size_t>(values.columns), 0), 0};
    for (int column = 1; column <= values.columns; ++column) {
        Gtk::TreeViewColumn* view_column = view.get_column(column - 1);
        if (view_column == nullptr)
            return std::nullopt;
        const bool text = column >= values.first_text_column;
        const std::vector<int> rows = text ? rows_to_measure(values, column, metrics) : std::vector<int>{0};
        int width = 0;
        for (const int row : rows) {
            const CellSize size = measure_cell(*view_column, model, row);
            width = std::max(width, size.width);
            if (text && view_column->get_visible())
                sizes.text_height = std::max(sizes.text_height, size.height);
        }
        width += separator;
        if (headers)
            width = std::max(width, header_width(*view_column));
        sizes.widths[static_cast<std::size_t>(column - 1)] = width;
    }
    return sizes;
}

// NOTE: in fixed-height mode the view gives every row the height of its first row, so the text cells of every
// row are made as tall as the tallest that was measured.
void fix_row_heights(Gtk::TreeView& view, const ListValues& values, int text_height)
{
    for (int column = values.first_text_column; column <= values.columns && text_height > 0; ++column) {
        for (Gtk::CellRenderer* cell : view.get_column(column - 1)->get_cells())
            cell->set_fixed_size(-1, text_height);
    }
}

void apply_column_widths(Gtk::TreeView& view, const std::vector<int>& widths)
{
    for (std::size_t column = 0; column < widths.size(); ++column) {
        Gtk::TreeViewColumn* view_column = view.get_column(static_cast<int>(column));
        view_column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
        view_column->set_fixed_width(widths[column]);
    }
    view.set_fixed_height_mode(true);
}

}  // namespace

bool fix_list_geometry(Gtk::TreeView& view, const ListValues& values)
{
    if (!view.get_model() || values.values == nullptr || values.rows <= 0)
        return false;
    std::map<GUnicodeScript, ScriptChars> scripts;
    if (!collect_chars_by_script(values, scripts))
        return false;
    const CharMetrics metrics(view, scripts);
    const std::optional<ColumnSizes> sizes = size_columns(view, values, metrics);
    if (!sizes)
        return false;
    fix_row_heights(view, values, sizes->text_height);
    apply_column_widths(view, sizes->widths);
    return true;
}

}  // namespace qor
