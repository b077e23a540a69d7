#pragma once

#include <glibmm/ustring.h>
#include <gtk/gtk.h>

namespace Gtk {
class Label;
}  // namespace Gtk

namespace qor {

// A word far longer than a line takes Pango time that grows with the square of its length: the text that holds
// one breaks between any two characters instead (long_words.cpp says when).

// Labels are one layout: one long word anywhere makes all of it break between any two characters.
void choose_wrap_mode(Gtk::Label& label);

// A view of the label's text breaks only the paragraphs that hold long words anywhere; the others keep their words
// whole.
void break_long_words_anywhere(GtkTextBuffer* buffer, const Gtk::Label& label);

}  // namespace qor
