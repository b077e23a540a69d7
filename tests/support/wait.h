#pragma once

#include <chrono>
#include <functional>

namespace qor::test {

enum class WhileWaiting {
    Sleep,        // another thread makes the condition true
    RunMainLoop,  // the main loop does, as the toolkit's asynchronous work and a dispatcher's wake-ups need
};

// Looks at the condition until it holds or the limit runs out; true when it held.
// The default limit is generous: sanitizer builds run many times slower.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(10),
                WhileWaiting meanwhile = WhileWaiting::RunMainLoop);

// Lets the main loop run for the span, whether or not anything is pending.
void run_main_loop_for(std::chrono::milliseconds span);

}  // namespace qor::test
