#pragma once

#include <glibmm/ustring.h>

#include <cstddef>

namespace qor {

// Marks in a row (accents, and the joiners and other format characters among them) beyond this many are not
// shown. HarfBuzz places each mark by looking back over the marks before it, so the time to shape a letter
// with thousands of them grows with the square of their number, and no timeout can fire meanwhile; no font
// stacks more than a few above one letter in the height of a line, and Unicode's stream-safe text never
// needs more than 30 in a row.
constexpr std::size_t longest_mark_run = 32;

// Whether the text has a run of marks longer than longest_mark_run.
bool has_excess_marks(const Glib::ustring& text);

// The text with every run of marks cut to longest_mark_run; the same text when no run is longer.
Glib::ustring without_excess_marks(const Glib::ustring& text);

}  // namespace qor
