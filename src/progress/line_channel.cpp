#include "progress/line_channel.h"

#include <glibmm/main.h>

#include <chrono>

namespace qor {
namespace {

// Short against a frame (about 16 ms), long against one line (well under a microsecond).
constexpr std::chrono::milliseconds delivery_slice{4};
// Lines between two looks at the clock.
constexpr int lines_per_clock_check = 32;

}  // namespace

bool LineChannel::push_line(const std::string& line)
{
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (closed)
            return false;
        lines.push_back(line);
        wake = !gui_awake;
        gui_awake = true;
    }
    if (wake)
        wakeup.emit();
    return true;
}

void LineChannel::end_input()
{
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (closed)
            return;
        input_ended = true;
        wake = !gui_awake;
        gui_awake = true;
    }
    if (wake)
        wakeup.emit();
}

void LineChannel::deliver_lines()
{
    if (continuation.connected())
        return;  // the idle callback is already on it
    if (deliver_slice())
        continuation = Glib::signal_idle().connect(sigc::mem_fun(*this, &LineChannel::deliver_slice),
                                                   Glib::PRIORITY_DEFAULT_IDLE);
}

// True while lines are left for a later slice.
bool LineChannel::deliver_slice()
{
    const auto deadline = std::chrono::steady_clock::now() + delivery_slice;
    for (int delivered = 1;; ++delivered) {
        if (closed)
            return false;
        if (taken.empty()) {
            std::unique_lock<std::mutex> lock(mutex);
            if (!lines.empty()) {
                taken.swap(lines);
            } else if (input_ended && !end_delivered) {
                end_delivered = true;
                lock.unlock();
                if (on_line)
                    on_line(nullptr);
                return false;
            } else {
                gui_awake = false;  // from here on the reader has to wake us for the next line
                return false;
            }
        }
        const std::string line = std::move(taken.front());
        taken.pop_front();
        if (on_line)
            on_line(&line);
        if (delivered % lines_per_clock_check == 0 && std::chrono::steady_clock::now() >= deadline)
            return !closed;
    }
}

void LineChannel::close()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        closed = true;
        lines.clear();
    }
    taken.clear();
    continuation.disconnect();
}

LineChannel& open_line_channel()
{
    // Reachable from here for good, so leak checkers see the channels as kept rather than lost.
    static auto* const channels = new std::deque<LineChannel>();
    return channels->emplace_back();
}

}  // namespace qor
