/*
 * Swaps a pipe in for descriptor 0 and restores the saved descriptor on destruction, so that a
 * test can feed code that reads standard input.
 */
#include "support/stdin_pipe.h"

#include <stdexcept>

#include <unistd.h>

namespace qor::test {

StdinPipe::StdinPipe()
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    saved_stdin_ = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    write_end_ = fds[1];
}

StdinPipe::~StdinPipe()
{
    close_input();
    dup2(saved_stdin_, STDIN_FILENO);
    close(saved_stdin_);
}

bool StdinPipe::write(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (write_end_ < 0)
            return false;
        // write may take only part of the bytes, so each pass goes on from done.
        const ssize_t put = ::write(write_end_, bytes.data() + done, bytes.size() - done);
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

void StdinPipe::close_input()
{
    if (write_end_ >= 0)
        close(write_end_);
    write_end_ = -1;
}

}  // namespace qor::test
