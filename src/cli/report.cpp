#include "cli/report.h"

#include <cerrno>
#include <string>

#include <unistd.h>

namespace qor {

void report_failure(std::string_view message)
{
    std::string line = "QOR-dialogs: ";
    line.append(message);
    line += '\n';
    // Nothing more can be done when standard error itself refuses the message.
    static_cast<void>(write_fully(STDERR_FILENO, line));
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
