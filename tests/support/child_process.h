#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qor::test {

struct ChildOutcome {
    int exit_status = -1;    // -1 when the child did not exit normally
    int signal = 0;          // the signal that ended it, if one did
    bool timed_out = false;  // killed by us after the time limit
    std::string out{};
    std::string err{};
};

struct ChildRequest {
    std::vector<std::string> argv{};
    // Variables to set (value) or remove (nullopt) on top of this process's environment.
    std::map<std::string, std::optional<std::string>> environment{};
    std::string input{};  // written to the child's standard input, which is then closed
    std::chrono::milliseconds limit{20000};
};

// Runs a program to its end with pipes on all three standard streams.
ChildOutcome run_child(const ChildRequest& request);

// The executable under test, as the build passes it in QOR_DIALOGS.
std::string program_path();

}  // namespace qor::test
