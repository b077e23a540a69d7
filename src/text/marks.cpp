#include "text/marks.h"

#include <glib.h>

#include <string>

namespace qor {
namespace {

bool is_mark(gunichar c)
{
    if (c < 0x300)
        return c == 0xAD;  // below the combining diacritical marks only the soft hyphen is one
    switch (g_unichar_type(c)) {
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
    case G_UNICODE_FORMAT:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool has_excess_marks(const Glib::ustring& text)
{
    const std::string& bytes = text.raw();
    const char* const end = bytes.data() + bytes.size();
    std::size_t run = 0;
    for (const char* p = bytes.data(); p < end;) {
        // No mark is ASCII: the cells of a list of a hundred thousand rows are passed a byte at a time.
        if (static_cast<unsigned char>(*p) < 0x80) {
            run = 0;
            ++p;
            continue;
        }
        run = is_mark(g_utf8_get_char(p)) ? run + 1 : 0;
        if (run > longest_mark_run)
            return true;
        p = g_utf8_next_char(p);
    }
    return false;
}

Glib::ustring without_excess_marks(const Glib::ustring& text)
{
    if (!has_excess_marks(text))
        return text;
    const std::string& bytes = text.raw();
    std::string kept;
    kept.reserve(bytes.size());
    std::size_t run = 0;
    std::size_t copied = 0;  // the bytes before this offset are in kept, or left out
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t next = static_cast<std::size_t>(g_utf8_next_char(bytes.data() + i) - bytes.data());
        run = is_mark(g_utf8_get_char(bytes.data() + i)) ? run + 1 : 0;
        if (run > longest_mark_run) {
            kept.append(bytes, copied, i - copied);
            copied = next;
        }
        i = next;
    }
    kept.append(bytes, copied, std::string::npos);
    return Glib::ustring(std::move(kept));
}

}  // namespace qor
