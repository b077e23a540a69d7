#include "dialogs/text.h"

#include "dialogs/long_text.h"
#include "dialogs/screen_text.h"

#include <atkmm/object.h>
#include <gtkmm/box.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <pango/pango.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace qor {
namespace {

// FreeType makes no font of more pixels than this; Pango then warns at every use of the font, and a size that
// overflows on its way to pixels fails its assertions.
constexpr double largest_font_pixels = 65535.0;

FontLimit font_limit(Gtk::Widget& widget)
{
    double resolution = pango_cairo_context_get_resolution(widget.get_pango_context()->gobj());
    if (resolution <= 0.0)
        resolution = 96.0;
    // Drawn at the display's scale, the font has that many more pixels.
    const double pixels = largest_font_pixels / std::max(1, widget.get_scale_factor());
    return FontLimit{pixels * 72.0 / resolution * PANGO_SCALE, pixels * PANGO_SCALE};
}

// A stretch of the text whose font is too large, and the span size (Pango units, points) that holds it at the
// limit, given the scale that encloses it.
struct HeldRun {
    std::size_t start = 0;
    std::size_t end = 0;
    int size = 0;
};

gboolean is_scale(PangoAttribute* attribute, gpointer)
{
    return attribute->klass->type == PANGO_ATTR_SCALE;
}

// The stretches of the text that need holding; false when one cannot be held by a span size.
bool find_runs_beyond(PangoAttrList* attributes, std::size_t text_length, const PangoFontDescription* base,
                      const FontLimit& limit, std::vector<HeldRun>& runs)
{
    // NOTE: Pango applies a scale (<big>, a percentage) to a font size in integers, failing its assertions when
    // that overflows; so sizes come from the attributes without their scales, and each scale is applied here.
    PangoAttrList* unscaled = pango_attr_list_copy(attributes);
    if (PangoAttrList* scales = pango_attr_list_filter(unscaled, is_scale, nullptr))
        pango_attr_list_unref(scales);
    PangoAttrIterator* iterator = pango_attr_list_get_iterator(attributes);
    PangoAttrIterator* sizes = pango_attr_list_get_iterator(unscaled);
    bool holdable = true;
    do {
        int start = 0;
        int end = 0;
        pango_attr_iterator_range(iterator, &start, &end);
        if (static_cast<std::size_t>(start) >= text_length)
            break;
        // The unscaled list has fewer boundaries: its stretch that holds this one.
        int sizes_start = 0;
        int sizes_end = 0;
        pango_attr_iterator_range(sizes, &sizes_start, &sizes_end);
        while (sizes_end <= start && pango_attr_iterator_next(sizes))
            pango_attr_iterator_range(sizes, &sizes_start, &sizes_end);
        PangoFontDescription* font = pango_font_description_copy(base);
        pango_attr_iterator_get_font(sizes, font, nullptr, nullptr);
        const double size = pango_font_description_get_size(font);
        const bool absolute = pango_font_description_get_size_is_absolute(font);
        pango_font_description_free(font);
        double scale = 1.0;
        if (PangoAttribute* attribute = pango_attr_iterator_get(iterator, PANGO_ATTR_SCALE))
            scale = reinterpret_cast<PangoAttrFloat*>(attribute)->value;
        const double shown = size * scale;
        if (shown >= 0.0 && shown <= (absolute ? limit.pixels : limit.points))
            continue;
        const double held = std::floor(limit.points / scale);
        if (!std::isfinite(held) || held < 1.0) {
            holdable = false;
            break;
        }
        runs.push_back(HeldRun{static_cast<std::size_t>(start),
                               std::min(text_length, static_cast<std::size_t>(end)), static_cast<int>(held)});
    } while (pango_attr_iterator_next(iterator));
    pango_attr_iterator_destroy(sizes);
    pango_attr_iterator_destroy(iterator);
    pango_attr_list_unref(unscaled);
    return holdable;
}

// The markup once more, with the text of each held run inside a span of the size that holds it.
struct Rewrite {
    const std::vector<HeldRun>* runs = nullptr;
    std::size_t next_run = 0;
    std::size_t offset = 0;  // of the next text in the text without markup
    int depth = 0;
    std::string out{};
};

void append_escaped(std::string& out, const char* text, gssize length)
{
    char* escaped = g_markup_escape_text(text, length);
    out += escaped;
    g_free(escaped);
}

void rewrite_start(GMarkupParseContext*, const gchar* name, const gchar** names, const gchar** values,
                   gpointer data, GError**)
{
    auto& rewrite = *static_cast<Rewrite*>(data);
    if (rewrite.depth++ == 0)
        return;  // the root element added for parsing
    rewrite.out += '<';
    rewrite.out += name;
    for (std::size_t i = 0; names[i] != nullptr; ++i) {
        rewrite.out += ' ';
        rewrite.out += names[i];
        rewrite.out += "=\"";
        append_escaped(rewrite.out, values[i], -1);
        rewrite.out += '"';
    }
    rewrite.out += '>';
}

void rewrite_end(GMarkupParseContext*, const gchar* name, gpointer data, GError**)
{
    auto& rewrite = *static_cast<Rewrite*>(data);
    if (--rewrite.depth == 0)
        return;
    rewrite.out += "</";
    rewrite.out += name;
    rewrite.out += '>';
}

void rewrite_text(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError**)
{
    auto& rewrite = *static_cast<Rewrite*>(data);
    const std::vector<HeldRun>& runs = *rewrite.runs;
    const std::size_t end = rewrite.offset + length;
    std::size_t position = rewrite.offset;
    while (position < end) {
        while (rewrite.next_run < runs.size() && runs[rewrite.next_run].end <= position)
            ++rewrite.next_run;
        const HeldRun* run = rewrite.next_run < runs.size() ? &runs[rewrite.next_run] : nullptr;
        const bool held = run != nullptr && run->start <= position;
        const std::size_t piece_end = held ? std::min(end, run->end) : run != nullptr ? std::min(end, run->start) : end;
        const char* piece = text + (position - rewrite.offset);
        const auto piece_length = static_cast<gssize>(piece_end - position);
        if (held) {
            rewrite.out += "<span size=\"" + std::to_string(run->size) + "\">";
            append_escaped(rewrite.out, piece, piece_length);
            rewrite.out += "</span>";
        } else {
            append_escaped(rewrite.out, piece, piece_length);
        }
        position = piece_end;
    }
    rewrite.offset = end;
}

bool rewrite_markup(const Glib::ustring& markup, const std::vector<HeldRun>& runs, std::string& out)
{
    static const GMarkupParser parser{rewrite_start, rewrite_end, rewrite_text, nullptr, nullptr};
    Rewrite rewrite{.runs = &runs};
    GMarkupParseContext* context = g_markup_parse_context_new(&parser, GMarkupParseFlags(0), &rewrite, nullptr);
    const std::string wrapped = "<markup>" + markup.raw() + "</markup>";
    const bool parsed = g_markup_parse_context_parse(context, wrapped.data(), static_cast<gssize>(wrapped.size()),
                                                     nullptr) &&
                        g_markup_parse_context_end_parse(context, nullptr);
    g_markup_parse_context_free(context);
    out = std::move(rewrite.out);
    return parsed;
}

// Parses markup that is known to parse; the runs beyond the limit come back in runs.
bool runs_beyond_limit(const Glib::ustring& markup, const FontLimit& limit, const PangoFontDescription* base,
                       std::string& text, std::vector<HeldRun>& runs)
{
    PangoAttrList* attributes = nullptr;
    char* plain = nullptr;
    if (!pango_parse_markup(markup.c_str(), -1, 0, &attributes, &plain, nullptr, nullptr))
        return false;
    text = plain;
    g_free(plain);
    const bool holdable = find_runs_beyond(attributes, text.size(), base, limit, runs);
    pango_attr_list_unref(attributes);
    return holdable;
}

}  // namespace

Glib::ustring unescape_text(const Glib::ustring& text)
{
    // Byte-wise on purpose: a backslash never occurs inside a multi-byte UTF-8 sequence.
    const std::string& bytes = text.raw();
    std::string result;
    result.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (byte != '\\' || i + 1 == bytes.size()) {
            result += byte;
            continue;
        }
        switch (bytes[i + 1]) {
        case 'n':
            result += '\n';
            ++i;
            break;
        case 't':
            result += '\t';
            ++i;
            break;
        case '\\':
            result += '\\';
            ++i;
            break;
        default:
            result += byte;
            break;
        }
    }
    return Glib::ustring(std::move(result));
}

bool is_valid_markup(const Glib::ustring& text)
{
    GError* error = nullptr;
    const gboolean parsed = pango_parse_markup(text.c_str(), -1, 0, nullptr, nullptr, nullptr, &error);
    if (error != nullptr)
        g_error_free(error);
    return parsed != FALSE;
}

bool shows_as_markup(const Glib::ustring& text, bool no_markup)
{
    return !no_markup && is_valid_markup(text);
}

Glib::ustring displayable_text(std::string_view bytes)
{
    // From a std::string: ustring's own (pointer, count) constructor counts characters, not bytes.
    const Glib::ustring text{std::string(bytes)};
    return without_excess_marks(text.validate() ? text : text.make_valid());
}

TextToShow hold_font_sizes(const Glib::ustring& markup, const FontLimit& limit, const PangoFontDescription* base)
{
    std::string text;
    std::vector<HeldRun> runs;
    const bool holdable = runs_beyond_limit(markup, limit, base, text, runs);
    // Marks that the markup makes of its entities are cut as its plain text is: only shown without the markup.
    if (Glib::ustring shown = without_excess_marks(Glib::ustring(text)); shown.bytes() != text.size())
        return TextToShow{std::move(shown), false};
    if (holdable && runs.empty())
        return TextToShow{markup, true};
    std::string held;
    if (holdable && rewrite_markup(markup, runs, held)) {
        // Checked once more: a size that was held by a span could still be scaled past the limit.
        std::string again;
        std::vector<HeldRun> left;
        if (runs_beyond_limit(Glib::ustring(held), limit, base, again, left) && left.empty())
            return TextToShow{Glib::ustring(std::move(held)), true};
    }
    return TextToShow{Glib::ustring(std::move(text)), false};
}

TextToShow hold_font_sizes(const Glib::ustring& markup, Gtk::Widget& widget)
{
    return hold_font_sizes(markup, font_limit(widget),
                           pango_context_get_font_description(widget.get_pango_context()->gobj()));
}

void set_label_text(Gtk::Label& label, const Glib::ustring& text, bool no_markup)
{
    if (shows_as_markup(text, no_markup))
        show_text_in(label, hold_font_sizes(text, label));
    else
        label.set_text(text);
    refit_text_to_screen(label);
}

void show_text_in(Gtk::Label& label, const TextToShow& shown)
{
    if (shown.markup)
        label.set_markup(shown.text);
    else
        label.set_text(shown.text);
}

Gtk::Label* add_text_label(const DialogOptions& options, Gtk::Box& content_area)
{
    if (options.text.empty())
        return nullptr;
    auto* label = Gtk::manage(new TextLabel());
    set_label_text(*label, unescape_text(displayable_text(options.text.raw())), options.no_markup);
    label->set_xalign(0.0);
    label->set_line_wrap(!options.no_wrap);
    let_text_outgrow_screen(*label);
    label->set_selectable(false);
    content_area.pack_start(*label, Gtk::PACK_SHRINK, 0);
    return label;
}

void name_after_label(Gtk::Widget& widget, Gtk::Label* label)
{
    if (label == nullptr)
        return;
    // NOTE: GTK 3 does not derive an accessible name from the label relation, so the name is set as well.
    if (label->get_mnemonic_widget() != &widget)
        label->set_mnemonic_widget(widget);
    if (const Glib::RefPtr<Atk::Object> accessible = widget.get_accessible())
        accessible->set_name(label->get_text());
}

void keep_window_width(Gtk::Label& label)
{
    if (auto* text_label = dynamic_cast<TextLabel*>(&label))
        text_label->keeps_window_width = true;
}

void disable_label_wrap(Gtk::Container& container)
{
    for (Gtk::Widget* child : container.get_children()) {
        if (child == nullptr)
            continue;
        if (auto* label = dynamic_cast<Gtk::Label*>(child))
            label->set_line_wrap(false);
        else if (auto* inner = dynamic_cast<Gtk::Container*>(child))
            disable_label_wrap(*inner);
    }
}

}  // namespace qor
