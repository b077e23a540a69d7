#pragma once

#include <glibmm/ustring.h>

namespace qor {

bool is_valid_markup(const Glib::ustring& text);

// Whether a text is shown as markup: it must parse, and the script must not have said --no-markup.
bool shows_as_markup(const Glib::ustring& text, bool no_markup);

// What a widget is given to show: markup or plain text.
struct TextToShow {
    Glib::ustring text{};
    bool markup = false;
};

}  // namespace qor
