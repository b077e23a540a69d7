#include "progress/stdin_reader.h"

#include "progress/line_channel.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include <pthread.h>
#include <unistd.h>

namespace qor {
namespace {

// As much as a pipe holds by default: one read takes all that a fast producer has written.
constexpr std::size_t read_size = 64 * 1024;

}  // namespace

void LineSplitter::feed(std::string_view bytes, std::string& lines)
{
    while (!bytes.empty()) {
        const auto* newline = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
        if (newline == nullptr) {
            take(bytes);
            return;
        }
        if (line_.empty() && !shortener_.active()) {
            // Whole lines that cannot be too long, as a read mostly holds, go across in one piece.
            const auto* last = static_cast<const char*>(memrchr(bytes.data(), '\n', bytes.size()));
            const auto whole = static_cast<std::size_t>(last - bytes.data()) + 1;
            if (whole <= max_line_) {
                lines.append(bytes.data(), whole);
                bytes.remove_prefix(whole);
                continue;
            }
        }
        const auto length = static_cast<std::size_t>(newline - bytes.data());
        take(bytes.substr(0, length));
        end_line(lines);
        bytes.remove_prefix(length + 1);
    }
}

void LineSplitter::finish(std::string& lines)
{
    if (!line_.empty() || shortener_.active())
        end_line(lines);
}

void LineSplitter::take(std::string_view part)
{
    if (shortener_.active()) {
        shortener_.take(part);
        return;
    }
    if (line_.size() + part.size() <= max_line_) {
        line_.append(part);
        return;
    }
    const std::size_t room = max_line_ - line_.size();
    line_.append(part.substr(0, room));
    shortener_.start(line_, max_line_);
    shortener_.take(part.substr(room));
}

void LineSplitter::end_line(std::string& lines)
{
    if (shortener_.active())
        shortener_.finish(line_);
    lines.append(line_);
    lines.push_back('\n');
    line_.clear();
}

void spawn_stdin_reader(LineChannel& channel)
{
    std::thread(read_stdin_lines, &channel).detach();
}

void read_stdin_lines(LineChannel* channel)
{
    pthread_setname_np(pthread_self(), "qor-stdin");
    try {
        const std::unique_ptr<char[]> buffer(new char[read_size]);
        LineSplitter splitter;
        std::string lines;
        for (;;) {
            const ssize_t got = read(STDIN_FILENO, buffer.get(), read_size);
            // A signal that interrupts the wait is not the end of the input: taken as one, it would finish
            // the dialog, and under --auto-close report success, while the job is still running.
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            lines.clear();
            splitter.feed(std::string_view(buffer.get(), static_cast<std::size_t>(got)), lines);
            if (!lines.empty() && !channel->push_lines(lines))
                return;
        }
        lines.clear();
        splitter.finish(lines);
        if (!lines.empty() && !channel->push_lines(lines))
            return;
        channel->end_input();
    } catch (...) {
        // Nothing may leave a thread's body: the process would abort instead of reporting.
        channel->fail(std::current_exception());
    }
}

}  // namespace qor
