#include "text/font_sizes.h"

#include "text/marks.h"
#include "text/sized_spans.h"

#include <gtkmm/widget.h>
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
        runs.push_back(HeldRun{static_cast<std::size_t>(start), std::min(text_length, static_cast<std::size_t>(end)),
                               static_cast<int>(held)});
    } while (pango_attr_iterator_next(iterator));
    pango_attr_iterator_destroy(sizes);
    pango_attr_iterator_destroy(iterator);
    pango_attr_list_unref(unscaled);
    return holdable;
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

}  // namespace qor
