/*
 * Runs GLib's default main context without blocking in it, until nothing is ready, until a
 * condition holds or for a set time.
 */
#include "support/wait.h"

#include <glib.h>

#include <thread>

namespace qor::test {

void drain_main_loop()
{
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit, WhileWaiting meanwhile)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Looked at before the clock, so even a zero limit checks the condition once.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (meanwhile == WhileWaiting::RunMainLoop)
            drain_main_loop();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void run_main_loop_for(std::chrono::milliseconds span)
{
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        // An iteration that dispatched nothing is followed by a short sleep, which keeps the loop
        // from spinning.
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace qor::test
