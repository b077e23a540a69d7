/*
 * Runs a program with a merged environment and collects what it prints and how it ended. The
 * parent prepares the string tables, forks, then feeds the input and drains both outputs from one
 * poll loop, so that neither side blocks the other on a full pipe. The loop ends when both outputs
 * are closed, at the deadline or when poll fails; only then is the child reaped and its status
 * decoded.
 */
#include "support/child_process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qor::test {
namespace {

std::vector<std::string> child_environment(const ChildRequest& request)
{
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        // The first equals sign splits name from value: A=b=c gives the name A and the value b=c.
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : request.environment) {
        if (value)
            merged[name] = *value;
        else
            merged.erase(name);
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : merged)
        result.push_back(name + "=" + value);
    return result;
}

}  // namespace

std::string program_path()
{
    const char* path = std::getenv("QOR_DIALOGS");
    if (path == nullptr || *path == '\0')
        throw std::runtime_error("QOR_DIALOGS is not set; run the tests through meson test");
    return path;
}

ChildOutcome run_child(const ChildRequest& request)
{
    // A child that exits before reading all its input must not take the test down with it.
    signal(SIGPIPE, SIG_IGN);
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // Close-on-exec drops the child's copies of these six descriptors at execve, while the dup2
    // copies stay open. Otherwise the child's own copy of in_pipe[1] would keep its standard input
    // from ever ending.
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));

    // envp and argv point into these strings, so the vectors must stay unchanged until execve.
    // Building them before the fork leaves the child only async-signal-safe calls.
    std::vector<std::string> env_strings = child_environment(request);
    std::vector<char*> envp;
    for (auto& entry : env_strings)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_strings = request.argv;
    std::vector<char*> argv;
    for (auto& entry : argv_strings)
        argv.push_back(entry.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        dup2(in_pipe[0], STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and stdio buffers
        // inherited from the parent; the caller sees exit_status 127.
        _exit(127);
    }
    close(in_pipe[0]);
    // The parent must drop its copies of the write ends, or read would never report the end of the
    // child's output.
    close(out_pipe[1]);
    close(err_pipe[1]);

    ChildOutcome outcome;
    std::size_t input_written = 0;
    int input_fd = in_pipe[1];
    if (request.input.empty()) {
        close(input_fd);
        input_fd = -1;
    } else {
        // A blocking write of a large input could hang while the child waits for its output to be
        // read.
        fcntl(input_fd, F_SETFL, O_NONBLOCK);
    }
    const auto deadline = std::chrono::steady_clock::now() + request.limit;
    int open_outputs = 2;
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    while (open_outputs > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            outcome.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        // poll ignores negative descriptors, so a stream set to -1 drops out.
        pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {input_fd, POLLOUT, 0}};
        if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        char buffer[65536];
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                (i == 0 ? outcome.out : outcome.err).append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                (i == 0 ? out_fd : err_fd) = -1;
                --open_outputs;
            }
        }
        if (input_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t put =
                write(input_fd, request.input.data() + input_written, request.input.size() - input_written);
            if (put > 0)
                input_written += static_cast<std::size_t>(put);
            // After a lasting error, such as EPIPE from a closed reader, the rest counts as
            // written so that the pipe is closed below.
            if (put < 0 && errno != EAGAIN && errno != EINTR)
                input_written = request.input.size();
            if (input_written == request.input.size()) {
                close(input_fd);
                input_fd = -1;
            }
        }
    }
    for (int fd : {out_fd, err_fd, input_fd})
        if (fd >= 0)
            close(fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed at the deadline normally takes the second branch: exit_status stays -1 and
    // signal is SIGKILL.
    if (WIFEXITED(status))
        outcome.exit_status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
    return outcome;
}

}  // namespace qor::test
