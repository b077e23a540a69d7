#include "text/long_words.h"

#include <gtkmm/label.h>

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

// The paragraphs of a text that hold a long word: its line numbers, from 0.
std::vector<int> paragraphs_with_long_words(const Glib::ustring& text)
{
    std::vector<int> found;
    int paragraph = 0;
    int run = 0;
    bool noted = false;
    for (const gunichar c : text) {
        if (c == '\n') {
            ++paragraph;
            run = 0;
            noted = false;
            continue;
        }
        run = g_unichar_isspace(c) ? 0 : run + 1;
        if (run > long_word && !noted) {
            found.push_back(paragraph);
            noted = true;
        }
    }
    return found;
}

}  // namespace

void choose_wrap_mode(Gtk::Label& label)
{
    const bool long_words = !paragraphs_with_long_words(label.get_text()).empty();
    label.set_line_wrap_mode(long_words ? Pango::WRAP_CHAR : Pango::WRAP_WORD_CHAR);
}

void break_long_words_anywhere(GtkTextBuffer* buffer, const Glib::ustring& text)
{
    GtkTextTag* anywhere = nullptr;
    for (const int paragraph : paragraphs_with_long_words(text)) {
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
