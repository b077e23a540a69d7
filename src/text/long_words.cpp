#include "text/long_words.h"

#include <gtkmm/label.h>
#include <pango/pango.h>

#include <string>
#include <vector>

namespace qor {
namespace {

// WORKAROUND: Pango breaks a word longer than a line by measuring the rest of its paragraph again for each
// line it makes, so a paragraph holding one long word (a path, a token, output without blanks) takes time
// that grows with the square of its length: seconds for a few kilobytes in a narrow dialog, during which not
// even the timeout can fire. Where a word is this long (in characters, far more than a line of the narrowest
// dialog holds), its text breaks between any two characters instead, which Pango does in one pass and which
// looks the same wherever the long word itself is broken.
constexpr int long_word = 256;

// The paragraphs of a text that hold a long word: its line numbers, from 0. A word is what lies between two places
// where Pango may break a line, as its rules and the text's attributes have them: a blank is not always one
// (". . ." holds none), and a paragraph of Thai without blanks may hold many.
std::vector<int> paragraphs_with_long_words(const Glib::ustring& text, PangoAttrList* attributes)
{
    std::vector<int> found;
    const std::string& bytes = text.raw();
    const auto length = static_cast<int>(bytes.size());
    const auto chars = static_cast<std::size_t>(g_utf8_strlen(bytes.data(), length));
    if (chars <= static_cast<std::size_t>(long_word))
        return found;
    std::vector<PangoLogAttr> breaks(chars + 1);
    pango_get_log_attrs(bytes.data(), length, -1, pango_language_get_default(), breaks.data(),
                        static_cast<int>(breaks.size()));
    if (attributes != nullptr)
        pango_attr_break(bytes.data(), length, attributes, 0, breaks.data(), static_cast<int>(breaks.size()));
    int paragraph = 0;
    int run = 0;
    bool noted = false;
    const char* p = bytes.data();
    for (std::size_t i = 0; i < chars; ++i, p = g_utf8_next_char(p)) {
        if (*p == '\n') {
            ++paragraph;
            run = 0;
            noted = false;
            continue;
        }
        run = breaks[i].is_line_break ? 1 : run + 1;
        if (run > long_word && !noted) {
            found.push_back(paragraph);
            noted = true;
        }
    }
    return found;
}

// The paragraphs of the label's text that hold a long word, with the attributes of its markup, which may forbid
// breaks. Found without the label's layout: GTK makes one with the wrap mode the label has when it is first asked
// for it, and keeps it so whatever wrap mode the label is given later.
std::vector<int> paragraphs_with_long_words(const Gtk::Label& label)
{
    PangoAttrList* attributes = nullptr;
    if (label.get_use_markup())
        pango_parse_markup(label.get_label().c_str(), -1, 0, &attributes, nullptr, nullptr, nullptr);
    std::vector<int> found = paragraphs_with_long_words(label.get_text(), attributes);
    if (attributes != nullptr)
        pango_attr_list_unref(attributes);
    return found;
}

}  // namespace

void choose_wrap_mode(Gtk::Label& label)
{
    const bool long_words = !paragraphs_with_long_words(label).empty();
    label.set_line_wrap_mode(long_words ? Pango::WRAP_CHAR : Pango::WRAP_WORD_CHAR);
}

void break_long_words_anywhere(GtkTextBuffer* buffer, const Gtk::Label& label)
{
    GtkTextTag* anywhere = nullptr;
    for (const int paragraph : paragraphs_with_long_words(label)) {
        if (anywhere == nullptr)
            anywhere = gtk_text_buffer_create_tag(buffer, nullptr, "wrap-mode", GTK_WRAP_CHAR, nullptr);
        GtkTextIter start;
        gtk_text_buffer_get_iter_at_line(buffer, &start, paragraph);
        GtkTextIter end = start;
        if (!gtk_text_iter_ends_line(&end))
            gtk_text_iter_forward_to_line_end(&end);
        gtk_text_buffer_apply_tag(buffer, anywhere, &start, &end);
    }
}

}  // namespace qor
