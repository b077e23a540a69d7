#include "cli/report.h"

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

void report_failure(std::string_view message)
{
    std::string line = "QOR-dialogs: ";
    line.append(message);
    line += '\n';
    // Nothing more can be done when standard error itself refuses the message.
    static_cast<void>(write_fully(STDERR_FILENO, line));
}

std::string error_text(int error_number)
{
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
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace qor
