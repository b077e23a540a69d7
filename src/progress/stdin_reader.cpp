#include "progress/stdin_reader.h"

#include "progress/line_channel.h"

#include <cerrno>
#include <string>
#include <thread>

#include <pthread.h>
#include <unistd.h>

namespace qor {

void spawn_stdin_reader(LineChannel& channel)
{
    std::thread(read_stdin_lines, &channel).detach();
}

void read_stdin_lines(LineChannel* channel)
{
    pthread_setname_np(pthread_self(), "qor-stdin");
    std::string pending;
    std::string line;
    std::size_t searched = 0;  // the bytes of pending before this hold no newline
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        // A signal that interrupts the wait is not the end of the input: taken as one, it would finish the
        // dialog, and under --auto-close report success, while the job is still running.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t newline; (newline = pending.find('\n', searched)) != std::string::npos;) {
            line.assign(pending, start, newline - start);
            if (!channel->push_line(line))
                return;
            start = newline + 1;
            searched = start;
        }
        pending.erase(0, start);
        searched = pending.size();
    }
    if (!pending.empty() && !channel->push_line(pending))
        return;
    channel->end_input();
}

}  // namespace qor
