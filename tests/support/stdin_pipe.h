#pragma once

#include <string>

namespace qor::test {

// A real pipe in place of this process's standard input for the object's lifetime; the old descriptor 0
// comes back afterwards.
class StdinPipe {
public:
    StdinPipe();
    ~StdinPipe();
    StdinPipe(const StdinPipe&) = delete;
    StdinPipe& operator=(const StdinPipe&) = delete;

    // Writes all of it, blocking while the pipe is full; false once the write end is closed.
    bool write(const std::string& bytes);
    // The end of input as the reader sees it.
    void close_input();
    int write_end() const { return write_end_; }

private:
    int saved_stdin_ = -1;
    int write_end_ = -1;
};

}  // namespace qor::test
