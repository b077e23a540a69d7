#pragma once

namespace qor {

struct LineChannel;

// Starts the detached thread that reads standard input into the channel. Throws std::system_error when
// the thread cannot be started.
void spawn_stdin_reader(LineChannel& channel);

// The thread's body: cuts standard input into lines (the newline dropped, every other byte kept, a last
// line without newline included) and queues them, then marks the end of input.
void read_stdin_lines(LineChannel* channel);

}  // namespace qor
