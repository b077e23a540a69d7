/*
 * Copies text byte by byte, turning each known two-byte escape into the single byte it stands for.
 */
#include "text/escapes.h"

#include <string>

namespace qor {

Glib::ustring unescape_text(const Glib::ustring& text)
{
    // Byte-wise on purpose: a backslash never occurs inside a multi-byte UTF-8 sequence.
    const std::string& bytes = text.raw();
    std::string result;
    result.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (byte != '\\' || i + 1 == bytes.size()) {
            result += byte;
            continue;
        }
        switch (bytes[i + 1]) {
        case 'n':
            result += '\n';
            ++i;
            break;
        case 't':
            result += '\t';
            ++i;
            break;
        // Both backslashes are consumed, so \\n yields a backslash and the letter n, not a
        // newline.
        case '\\':
            result += '\\';
            ++i;
            break;
        default:
            // Only the backslash is copied; the next round handles what follows, so \q stays \q.
            result += byte;
            break;
        }
    }
    return Glib::ustring(std::move(result));
}

}  // namespace qor
