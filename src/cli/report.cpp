/*
 * Makes text printable on one line and pushes it whole into a descriptor. A failure goes through
 * one_line, gets its prefix and newline, and leaves by write_fully as a single string. The
 * answer's descriptor is process-wide state with no lock, standard output until set_answer_stream
 * replaces it, so it has to be set before answer_stream is asked.
 */
#include "cli/report.h"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <locale.h>
#include <string.h>
#include <unistd.h>

namespace qor {
namespace {

int answer_fd = STDOUT_FILENO;

}  // namespace

int answer_stream()
{
    return answer_fd;
}

void set_answer_stream(int fd)
{
    answer_fd = fd;
}

std::string one_line(std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    // Highest digit first, padded with zeros: 7 in two digits gives \x07. Bits beyond `digits` are
    // dropped, so the value must fit.
    const auto escape = [&](char kind, unsigned value, int digits) {
        shown += '\\';
        shown += kind;
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            shown += hex[(value >> shift) & 0xF];
    };
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        // Unsigned, since a negative char would pass for ASCII below.
        const auto byte = static_cast<unsigned char>(*p);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += *p++;
            continue;
        }
        if (byte < 0x80) {
            const char* named = byte == '\n'   ? "\\n"
                                : byte == '\t' ? "\\t"
                                : byte == '\r' ? "\\r"
                                : byte == 0x1B ? "\\e"
                                               : nullptr;
            if (named != nullptr)
                shown += named;
            else
                escape('x', byte, 2);
            ++p;
            continue;
        }
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        // Invalid (-1) or cut short (-2): one byte is escaped and decoding resumes at the next, so
        // a trailing E2 82 becomes \xe2\x82.
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            escape('x', byte, 2);
            ++p;
            continue;
        }
        const char* next = g_utf8_next_char(p);
        // ASCII is dealt with above, so the first test catches U+0080 to U+009F.
        const bool hidden = c <= 0x9F || c == 0x61C || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029 ||
                            (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
        if (hidden)
            escape('u', c, 4);
        else
            shown.append(p, next);
        p = next;
    }
    return shown;
}

void report_failure(std::string_view message)
{
    std::string line = "QOR-dialogs: ";
    line += one_line(message);
    line += '\n';
    // Nothing more can be done when standard error itself refuses the message.
    static_cast<void>(write_fully(STDERR_FILENO, line));
}

std::string error_text(int error_number)
{
    // Made once and kept for the whole run.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (c_locale == static_cast<locale_t>(nullptr))
        return std::strerror(error_number);
    return strerror_l(error_number, c_locale);
}

bool write_fully(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        // Zero counts as refusal; retrying it could loop forever.
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace qor
