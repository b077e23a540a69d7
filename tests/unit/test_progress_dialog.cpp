/*
 * Checks with real processes that terminate_parent signals the process that started this one only
 * while it is still the parent. The tests fork a process to play the parent, so that the test
 * runner itself is never the target. Results come back as exit codes or through a pipe.
 */
#include "progress/progress_dialog.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>

#include <sys/wait.h>
#include <unistd.h>

namespace qor {
namespace {

int exit_code_of(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    // A process killed by a signal gives -1, which no exit code can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TerminateParent, NeverSignalsAProcessThatIsNotTheParent)
{
    EXPECT_FALSE(terminate_parent(1));
    EXPECT_FALSE(terminate_parent(0));
    EXPECT_FALSE(terminate_parent(getpid()));  // we are alive to see it
}

TEST(TerminateParent, SignalsTheParentThatIsStillThere)
{
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        // Blocked before the fork, a SIGTERM that comes early stays pending for sigtimedwait
        // instead of killing this process.
        sigprocmask(SIG_BLOCK, &term, nullptr);
        const pid_t child = fork();
        if (child == 0)
            _exit(terminate_parent(getppid()) ? 0 : 1);
        // Five seconds at most, so a signal that never comes fails the test and does not hang it.
        const timespec limit{5, 0};
        const int got = sigtimedwait(&term, nullptr, &limit);
        _exit(got == SIGTERM && exit_code_of(child) == 0 ? 0 : 1);
    }
    EXPECT_EQ(exit_code_of(parent), 0);
}

TEST(TerminateParent, LeavesTheNewParentAloneOnceTheOldOneHasGone)
{
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        const pid_t started_by = getpid();
        if (fork() == 0) {
            // Waits until the system has given this process a new parent.
            while (getppid() == started_by)
                usleep(1000);
            const char sent = terminate_parent(started_by) ? 'y' : 'n';
            (void)!write(report[1], &sent, 1);
            _exit(0);
        }
        _exit(0);  // the orphan goes to init or a subreaper, which must not be signalled
    }
    // With this copy of the writing end closed, read returns 0 if the orphan ends without writing,
    // and does not block for good.
    close(report[1]);
    EXPECT_EQ(exit_code_of(parent), 0);
    char sent = '?';
    EXPECT_EQ(read(report[0], &sent, 1), 1);
    close(report[0]);
    EXPECT_EQ(sent, 'n');
}

}  // namespace
}  // namespace qor
