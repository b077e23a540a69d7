#pragma once

#include <glibmm/ustring.h>

#include <string_view>

namespace qor {

// Text that widgets can show. Bytes that are not UTF-8 (a file name in another encoding, a stray byte in
// a command's output) would make Pango and GTK complain on standard error at every redraw, so they are
// shown as replacement characters, and marks beyond the longest run that is shown are left out
// (marks.h); whatever the answer needs keeps its bytes elsewhere.
Glib::ustring displayable_text(std::string_view bytes);

}  // namespace qor
