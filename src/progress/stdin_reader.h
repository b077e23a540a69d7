#pragma once

#include "progress/progress_line.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qor {

class LineChannel;

// Cuts a stream of bytes, arriving in pieces of any size, into lines: the newline dropped, every other byte
// kept, except that a line longer than the limit comes out shortened (see LineShortener).
class LineSplitter {
public:
    explicit LineSplitter(std::size_t max_line = max_line_bytes) : max_line_(max_line) {}

    // Appends every line that these bytes complete to `lines`, each followed by a newline, and keeps the
    // unfinished rest for later.
    void feed(std::string_view bytes, std::string& lines);
    // The input has ended: a last line without its newline is a line like any other.
    void finish(std::string& lines);

private:
    void take(std::string_view part);
    void end_line(std::string& lines);

    std::size_t max_line_;
    std::string line_{};  // the unfinished line, or what the shortener keeps of it
    LineShortener shortener_{};
};

// Starts the detached thread that reads standard input into the channel. Throws std::system_error when
// the thread cannot be started.
void spawn_stdin_reader(LineChannel& channel);

// The thread's body: cuts standard input into lines and queues them, then marks the end of input; a
// failure (memory running out) reaches the channel instead of ending the process.
void read_stdin_lines(LineChannel* channel);

}  // namespace qor
