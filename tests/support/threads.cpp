/*
 * Reads the state of this process's threads from /proc/self/task, where each thread has a
 * directory named by its id.
 */
#include "support/threads.h"

#include <fstream>

#include <dirent.h>

namespace qor::test {

std::set<std::string> thread_ids()
{
    std::set<std::string> ids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ids.insert(entry->d_name);
        closedir(dir);
    }
    return ids;
}

std::string thread_name(const std::string& tid)
{
    std::ifstream comm("/proc/self/task/" + tid + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

WaitingIn waiting_in(const std::string& tid)
{
    std::ifstream file("/proc/self/task/" + tid + "/syscall");
    WaitingIn waiting;
    // If the file cannot be opened, the extractions fail without touching the fields, which keep
    // their defaults.
    file >> waiting.call >> waiting.first_argument;
    return waiting;
}

}  // namespace qor::test
