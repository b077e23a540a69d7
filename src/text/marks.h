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

// Of the marks in a row, no more than this many may be format characters that stand apart: invisible ones such
// as the directional marks, the zero width space and the word joiner, each a character of its own rather than
// a part of the letter before it (the joiners, tags and prepended marks are parts), and so is a mark after one
// of them. Where a line breaks between any two characters, Pango lays the line out again for each place it
// could end within a few letters' width, and every such character is one more place, of no width at all: a run
// of 32 of them after each letter made wrapping 33 times as slow. The marks of a run after the last of them
// shown are left out with it; more than a few in a row change nothing that can be seen.
constexpr std::size_t most_apart_in_mark_run = 2;

// Whether the text has a run of marks longer than longest_mark_run, or one with more format characters that stand
// apart than most_apart_in_mark_run.
bool has_excess_marks(const Glib::ustring& text);

// The text with every run of marks cut to longest_mark_run, and at the format character that stands apart beyond
// most_apart_in_mark_run; the same text when no run exceeds either.
Glib::ustring without_excess_marks(const Glib::ustring& text);

}  // namespace qor
