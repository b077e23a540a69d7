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
    LineSplitter splitter;
    const auto queue = [channel](const std::string& line) { return channel->push_line(line); };
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        // A signal that interrupts the wait is not the end of the input: taken as one, it would finish the
        // dialog, and under --auto-close report success, while the job is still running.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (!splitter.feed(std::string_view(buffer, static_cast<std::size_t>(got)), queue))
            return;
    }
    if (!splitter.finish(queue))
        return;
    channel->end_input();
}

}  // namespace qor
