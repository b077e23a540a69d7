#include "text/displayable.h"

#include "text/marks.h"

#include <string>

namespace qor {

Glib::ustring displayable_text(std::string_view bytes)
{
    // From a std::string: ustring's own (pointer, count) constructor counts characters, not bytes.
    const Glib::ustring text{std::string(bytes)};
    return without_excess_marks(text.validate() ? text : text.make_valid());
}

}  // namespace qor
