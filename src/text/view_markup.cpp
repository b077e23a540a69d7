/*
 * Parses Pango markup and puts it in a text buffer as plain text with tags laid over it. A first
 * pass walks the attribute ranges from the start, gets a tag from the buffer's table for each
 * attribute it can express, and notes the tags with character offsets; a second pass applies them
 * from the last stretch to the first. Tags are looked up by a name built from property and value,
 * so later calls on the same table reuse them. Pango counts in bytes and GTK in characters, and
 * the conversion relies on the first pass only moving forward.
 */
#include "text/view_markup.h"

#include <pango/pango.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace qor {
namespace {

// A paragraph shows the look of this many stretches of its markup at most, and the rest of it plainly: GTK splits
// the text of a paragraph at each tag and counts its characters again from the paragraph's start, and lays a
// paragraph out with every tag in it, in time that grows with the square of their number.
constexpr int most_stretches_a_paragraph = 1024;

// The buffer's tag of that name, made with the property it names set by `set` when there is none yet.
template <typename Set>
GtkTextTag* named_tag(GtkTextTagTable* table, const std::string& name, Set set)
{
    // A tag found here is returned as it is and `set` never runs, so the name has to carry
    // everything that `set` would give the tag: two values under one name would both show the
    // first.
    if (GtkTextTag* tag = gtk_text_tag_table_lookup(table, name.c_str()))
        return tag;
    GtkTextTag* tag = gtk_text_tag_new(name.c_str());
    set(tag);
    gtk_text_tag_table_add(table, tag);
    // The table holds its own reference, so the one from creation is dropped; callers get a
    // borrowed pointer that lasts as long as the tag stays in the table.
    g_object_unref(tag);
    return tag;
}

// A weight of 700 becomes the tag "weight=700", and the next stretch of that weight finds it by
// that name.
GtkTextTag* int_tag(GtkTextTagTable* table, const char* property, int value)
{
    return named_tag(table, std::string(property) + "=" + std::to_string(value),
                     [&](GtkTextTag* tag) { g_object_set(tag, property, value, nullptr); });
}

GtkTextTag* string_tag(GtkTextTagTable* table, const char* property, const char* value)
{
    return named_tag(table, std::string(property) + "=" + value,
                     [&](GtkTextTag* tag) { g_object_set(tag, property, value, nullptr); });
}

// NOTE: GTK's own insertion leaves out the alpha of the markup's colours.
GtkTextTag* colour_tag(GtkTextTagTable* table, const char* property, const PangoColor& colour)
{
    // Pango's channels run from 0 to 65535 and GdkRGBA's from 0 to 1, so 65535 becomes 1.0; pure
    // red gives a name that ends in "=rgb(255,0,0)".
    const GdkRGBA rgba{colour.red / 65535., colour.green / 65535., colour.blue / 65535., 1.0};
    char* shown = gdk_rgba_to_string(&rgba);
    const std::string name = std::string(property) + "=" + shown;
    g_free(shown);
    return named_tag(table, name, [&](GtkTextTag* tag) { g_object_set(tag, property, &rgba, nullptr); });
}

// The tags for the attributes of one stretch of the text, as GTK's own markup insertion makes them.
void tags_for(GtkTextTagTable* table, PangoAttrIterator* iterator, std::vector<GtkTextTag*>& tags)
{
    // The list and the attributes in it are copies that belong to this function, so both are freed
    // at the end, once the tags have taken their values.
    GSList* attributes = pango_attr_iterator_get_attrs(iterator);
    for (GSList* item = attributes; item != nullptr; item = item->next) {
        const auto* attribute = static_cast<PangoAttribute*>(item->data);
        const auto number = [attribute] { return reinterpret_cast<const PangoAttrInt*>(attribute)->value; };
        const auto string = [attribute] { return reinterpret_cast<const PangoAttrString*>(attribute)->value; };
        const auto colour = [attribute] { return reinterpret_cast<const PangoAttrColor*>(attribute)->color; };
        GtkTextTag* tag = nullptr;
        switch (attribute->klass->type) {
        case PANGO_ATTR_LANGUAGE:
            tag = string_tag(table, "language",
                             pango_language_to_string(reinterpret_cast<const PangoAttrLanguage*>(attribute)->value));
            break;
        case PANGO_ATTR_FAMILY:
            tag = string_tag(table, "family", string());
            break;
        case PANGO_ATTR_STYLE:
            tag = int_tag(table, "style", number());
            break;
        case PANGO_ATTR_WEIGHT:
            tag = int_tag(table, "weight", number());
            break;
        case PANGO_ATTR_VARIANT:
            tag = int_tag(table, "variant", number());
            break;
        case PANGO_ATTR_STRETCH:
            tag = int_tag(table, "stretch", number());
            break;
        case PANGO_ATTR_SIZE:
            tag = int_tag(table, "size", reinterpret_cast<const PangoAttrSize*>(attribute)->size);
            break;
        case PANGO_ATTR_FONT_DESC: {
            const PangoFontDescription* font = reinterpret_cast<const PangoAttrFontDesc*>(attribute)->desc;
            char* shown = pango_font_description_to_string(font);
            tag = named_tag(table, std::string("font-desc=") + shown,
                            [font](GtkTextTag* made) { g_object_set(made, "font-desc", font, nullptr); });
            g_free(shown);
            break;
        }
        case PANGO_ATTR_FOREGROUND:
            tag = colour_tag(table, "foreground-rgba", colour());
            break;
        case PANGO_ATTR_BACKGROUND:
            tag = colour_tag(table, "background-rgba", colour());
            break;
        case PANGO_ATTR_UNDERLINE:
            tag = int_tag(table, "underline", number());
            break;
        case PANGO_ATTR_UNDERLINE_COLOR:
            tag = colour_tag(table, "underline-rgba", colour());
            break;
        case PANGO_ATTR_STRIKETHROUGH:
            tag = named_tag(table, "strikethrough",
                            [](GtkTextTag* made) { g_object_set(made, "strikethrough", TRUE, nullptr); });
            break;
        case PANGO_ATTR_STRIKETHROUGH_COLOR:
            tag = colour_tag(table, "strikethrough-rgba", colour());
            break;
        case PANGO_ATTR_RISE:
            tag = int_tag(table, "rise", number());
            break;
        case PANGO_ATTR_SCALE: {
            const double scale = reinterpret_cast<const PangoAttrFloat*>(attribute)->value;
            char shown[G_ASCII_DTOSTR_BUF_SIZE];
            // Formatted without regard to the locale, so that a scale of 1.2 is named "scale=1.2"
            // even where the decimal sign is a comma.
            g_ascii_formatd(shown, sizeof shown, "%g", scale);
            tag = named_tag(table, std::string("scale=") + shown,
                            [scale](GtkTextTag* made) { g_object_set(made, "scale", scale, nullptr); });
            break;
        }
        case PANGO_ATTR_FALLBACK:
            tag = int_tag(table, "fallback", number());
            break;
        case PANGO_ATTR_LETTER_SPACING:
            tag = int_tag(table, "letter-spacing", number());
            break;
        case PANGO_ATTR_FONT_FEATURES:
            tag = string_tag(table, "font-features", string());
            break;
        default:  // what a text tag has no property for
            break;
        }
        if (tag != nullptr)
            tags.push_back(tag);
    }
    g_slist_free_full(attributes, reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
}

struct Stretch {
    int start = 0;  // in characters
    int end = 0;
    std::vector<GtkTextTag*> tags{};
};

}  // namespace

void set_markup_text(GtkTextBuffer* buffer, const char* markup)
{
    PangoAttrList* attributes = nullptr;
    char* text = nullptr;
    // Markup that does not parse is shown literally, angle brackets and all. The parser has handed
    // over no list or text in that case, so the early return has nothing to free.
    if (!pango_parse_markup(markup, -1, 0, &attributes, &text, nullptr, nullptr)) {
        gtk_text_buffer_set_text(buffer, markup, -1);
        return;
    }
    gtk_text_buffer_set_text(buffer, text, -1);
    GtkTextTagTable* table = gtk_text_buffer_get_tag_table(buffer);
    std::vector<Stretch> stretches;
    PangoAttrIterator* iterator = pango_attr_list_get_iterator(attributes);
    const auto length = static_cast<int>(std::char_traits<char>::length(text));
    int counted_bytes = 0;
    int counted_chars = 0;
    int paragraph_from = 0;  // where the last look for a paragraph's end left off, in bytes
    int in_paragraph = 0;
    // Counts only the bytes since the last call, so the offsets asked for must never go down. In
    // "é<b>x</b>" the bold range is bytes 2 to 3: the first call counts one character and the
    // second one more, giving 1 to 2. The clamp is for a last range, whose end Pango gives as the
    // largest int.
    const auto chars_at = [&](int bytes) {
        bytes = std::min(bytes, length);
        counted_chars += static_cast<int>(g_utf8_strlen(text + counted_bytes, bytes - counted_bytes));
        counted_bytes = bytes;
        return counted_chars;
    };
    do {
        int start = 0;
        int end = 0;
        pango_attr_iterator_range(iterator, &start, &end);
        if (start >= length)
            break;
        // Searches from the last range's start to this one's, so each byte is looked at once. It
        // comes before the limit below, or one paragraph over the limit would leave the later ones
        // plain too.
        if (std::memchr(text + paragraph_from, '\n', static_cast<std::size_t>(start - paragraph_from)) != nullptr)
            in_paragraph = 0;
        paragraph_from = start;
        // In a do-while, continue goes to the condition, so the iterator still advances. The
        // 1025th styled stretch of a paragraph stops here, before any tag is made for it.
        if (in_paragraph >= most_stretches_a_paragraph)
            continue;
        Stretch stretch;
        tags_for(table, iterator, stretch.tags);
        // Plain stretches do not count towards the limit, and their characters are added when the
        // next styled stretch asks for its start.
        if (stretch.tags.empty() || end <= start)
            continue;
        ++in_paragraph;
        stretch.start = chars_at(start);
        stretch.end = chars_at(end);
        stretches.push_back(std::move(stretch));
    } while (pango_attr_iterator_next(iterator));
    pango_attr_iterator_destroy(iterator);
    pango_attr_list_unref(attributes);
    g_free(text);
    // Applying a tag changes no text, so the offsets from the first pass hold in any order, and
    // one pair of iterators serves all the tags of a stretch.
    for (auto stretch = stretches.rbegin(); stretch != stretches.rend(); ++stretch) {
        GtkTextIter start;
        GtkTextIter end;
        gtk_text_buffer_get_iter_at_offset(buffer, &start, stretch->start);
        gtk_text_buffer_get_iter_at_offset(buffer, &end, stretch->end);
        for (GtkTextTag* tag : stretch->tags)
            gtk_text_buffer_apply_tag(buffer, tag, &start, &end);
    }
}

void empty_before_tags_go(GtkTextBuffer* buffer)
{
    // Only the text goes here; the tags stay in the table for the caller to remove.
    gtk_text_buffer_set_text(buffer, "", 0);
}

}  // namespace qor
