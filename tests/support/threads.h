#pragma once

#include <set>
#include <string>

namespace qor::test {

// This process's threads as the kernel lists them (their ids in /proc/self/task).
std::set<std::string> thread_ids();

// The name a thread gave itself (pthread_setname_np); empty once it has gone.
std::string thread_name(const std::string& tid);

// The system call the thread waits in and the first argument of it, as /proc shows them ("0x0" for
// descriptor 0); -1 once the thread has gone.
struct WaitingIn {
    long call = -1;
    std::string first_argument{};
};
WaitingIn waiting_in(const std::string& tid);

}  // namespace qor::test
