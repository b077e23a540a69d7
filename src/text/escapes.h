#pragma once

#include <glibmm/ustring.h>

namespace qor {

// The escapes \n, \t and \\ of --text and of progress label lines; nothing else is an escape.
Glib::ustring unescape_text(const Glib::ustring& text);

}  // namespace qor
