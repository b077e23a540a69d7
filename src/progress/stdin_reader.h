#pragma once

#include <string>
#include <string_view>

namespace qor {

struct LineChannel;

// Cuts a stream of bytes, arriving in pieces of any size, into lines: the newline dropped, every other
// byte kept. Each complete line goes to emit(const std::string&), which returns false to stop.
class LineSplitter {
public:
    template <typename Emit>
    bool feed(std::string_view bytes, Emit&& emit)
    {
        pending_.append(bytes);
        std::size_t start = 0;
        for (std::size_t newline; (newline = pending_.find('\n', searched_)) != std::string::npos;) {
            line_.assign(pending_, start, newline - start);
            if (!emit(line_))
                return false;
            start = newline + 1;
            searched_ = start;
        }
        pending_.erase(0, start);
        searched_ = pending_.size();  // what is left holds no newline
        return true;
    }

    // The input has ended: a last line without its newline is a line like any other.
    template <typename Emit>
    bool finish(Emit&& emit)
    {
        if (pending_.empty())
            return true;
        line_.swap(pending_);
        pending_.clear();
        searched_ = 0;
        return emit(line_);
    }

private:
    std::string pending_{};
    std::string line_{};
    std::size_t searched_ = 0;
};

// Starts the detached thread that reads standard input into the channel. Throws std::system_error when
// the thread cannot be started.
void spawn_stdin_reader(LineChannel& channel);

// The thread's body: cuts standard input into lines (the newline dropped, every other byte kept, a last
// line without newline included) and queues them, then marks the end of input.
void read_stdin_lines(LineChannel* channel);

}  // namespace qor
