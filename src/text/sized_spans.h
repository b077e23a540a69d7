#pragma once

#include <glibmm/ustring.h>

#include <cstddef>
#include <string>
#include <vector>

namespace qor {

// A stretch of the text whose font is too large, and the span size (Pango units, points) that holds it at the
// limit, given the scale that encloses it.
struct HeldRun {
    std::size_t start = 0;
    std::size_t end = 0;
    int size = 0;
};

// The markup once more, with the text of each held run inside a span of the size that holds it. The runs are
// offsets into the markup's text without its tags, in order; false when the markup does not parse.
bool rewrite_markup(const Glib::ustring& markup, const std::vector<HeldRun>& runs, std::string& out);

}  // namespace qor
