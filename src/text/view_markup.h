#pragma once

#include <gtk/gtk.h>

namespace qor {

// The buffer holds the text of the markup, with the look that gtk_text_buffer_insert_markup gives it: a tag for
// each attribute, named after it and shared by every span that has it. GTK finds where a tag begins by walking
// its line from the start, past every tag already there, so that inserting markup from the start takes time that
// grows with the square of the spans in a paragraph (seconds for a few thousand); the tags are applied here from
// the end of the text back to its start instead, where the walk meets none of them. A paragraph of thousands of
// spans shows the look of its first ones only (view_markup.cpp says why).
void set_markup_text(GtkTextBuffer* buffer, const char* markup);

// Empties the buffer in one step before its tags go: a tag that leaves a buffer is taken off each place it
// covers one at a time, in time that grows with the square of their number.
void empty_before_tags_go(GtkTextBuffer* buffer);

}  // namespace qor
