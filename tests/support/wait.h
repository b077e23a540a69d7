#pragma once

#include <chrono>
#include <functional>

namespace qor::test {

enum class WhileWaiting {
    Sleep,        // another thread makes the condition true
    RunMainLoop,  // the main loop does, as the toolkit's asynchronous work and a dispatcher's wake-ups need
};

// How long any wait of the tests may take: generous, because it is only ever reached when something is
// wrong (a state that never comes). A loaded machine or a sanitizer build makes a state come later, never
// not at all.
inline constexpr std::chrono::seconds wait_limit{60};

// Looks at the condition until it holds or the limit runs out; true when it held.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit = wait_limit,
                WhileWaiting meanwhile = WhileWaiting::RunMainLoop);

// Runs the main loop until nothing is pending, so that queued work (resizes, idle handlers) has happened.
void drain_main_loop();

// Lets the main loop run for the span, whether or not anything is pending.
void run_main_loop_for(std::chrono::milliseconds span);

}  // namespace qor::test
