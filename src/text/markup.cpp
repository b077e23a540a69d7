/*
 * Asks Pango's parser whether a text is markup, keeping none of the parsed results and freeing the
 * error a failed parse leaves.
 */
#include "text/markup.h"

#include <pango/pango.h>

namespace qor {

bool is_valid_markup(const Glib::ustring& text)
{
    GError* error = nullptr;
    const gboolean parsed = pango_parse_markup(text.c_str(), -1, 0, nullptr, nullptr, nullptr, &error);
    if (error != nullptr)
        g_error_free(error);
    return parsed != FALSE;
}

bool shows_as_markup(const Glib::ustring& text, bool no_markup)
{
    return !no_markup && is_valid_markup(text);
}

}  // namespace qor
