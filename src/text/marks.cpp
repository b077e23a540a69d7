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

// NOTE: GLib has no grapheme break property; these are the format characters that Unicode's grapheme rules join
// to a neighbour.
bool stands_apart(gunichar c)
{
    if (c == 0x200C || c == 0x200D || (c >= 0xE0020 && c <= 0xE007F))  // the joiners and the tags extend
        return false;
    if ((c >= 0x600 && c <= 0x605) || c == 0x6DD || c == 0x70F || c == 0x890 || c == 0x891 || c == 0x8E2 ||
        c == 0x110BD || c == 0x110CD)  // prepended to the letter after them
        return false;
    return c == 0xAD || g_unichar_type(c) == G_UNICODE_FORMAT;
}

// Counts a run of marks one character at a time and says which characters go beyond what is shown of it.
class MarkRun {
public:
    void end() { run_ = apart_ = 0; }
    // Whether the character is an excess mark.
    bool excess(gunichar c)
    {
        if (!is_mark(c)) {
            end();
            return false;
        }
        ++run_;
        if (stands_apart(c))
            ++apart_;
        return run_ > longest_mark_run || apart_ > most_apart_in_mark_run;
    }

private:
    std::size_t run_ = 0;
    std::size_t apart_ = 0;  // of the run's marks, those that stand apart
};

}  // namespace

bool has_excess_marks(const Glib::ustring& text)
{
    const std::string& bytes = text.raw();
    const char* const end = bytes.data() + bytes.size();
    MarkRun run;
    for (const char* p = bytes.data(); p < end;) {
        // No mark is ASCII: the cells of a list of a hundred thousand rows are passed a byte at a time.
        if (static_cast<unsigned char>(*p) < 0x80) {
            run.end();
            ++p;
            continue;
        }
        if (run.excess(g_utf8_get_char(p)))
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
    MarkRun run;
    std::size_t copied = 0;  // the bytes before this offset are in kept, or left out
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t next = static_cast<std::size_t>(g_utf8_next_char(bytes.data() + i) - bytes.data());
        if (run.excess(g_utf8_get_char(bytes.data() + i))) {
            kept.append(bytes, copied, i - copied);
            copied = next;
        }
        i = next;
    }
    kept.append(bytes, copied, std::string::npos);
    return Glib::ustring(std::move(kept));
}

}  // namespace qor
