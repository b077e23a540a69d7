#include "progress/line_channel.h"

#include <glibmm/main.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace qor {
namespace {

// Short against a frame (about 16 ms), long against one line (a few tens of nanoseconds).
constexpr std::chrono::milliseconds delivery_slice{4};
// Lines between two looks at the clock.
constexpr unsigned lines_per_clock_check = 128;
// Enough for the GUI to take a few milliseconds' worth of lines in one go; a reader that finds the queue
// this full waits, so a producer faster than the GUI costs neither memory nor lines.
constexpr std::size_t queue_limit = std::size_t{1} << 20;
// About a frame: what the lines ask for would not reach the screen any sooner.
constexpr unsigned look_again_ms = 16;
// Lines that come faster than this are a flood, which the GUI takes as fast as it can.
constexpr std::size_t flood_size = queue_limit / 4;

}  // namespace

LineChannel::LineChannel(LineConsumer& consumer) : consumer_(&consumer)
{
    wakeup_.connect(sigc::mem_fun(*this, &LineChannel::deliver_lines));
}

void LineChannel::wake_gui(std::unique_lock<std::mutex>& lock, bool now)
{
    const bool wake = !gui_awake_ || (now && gui_looks_later_);
    gui_awake_ = true;
    if (wake)
        gui_looks_later_ = false;
    lock.unlock();
    if (wake)
        wakeup_.emit();
}

bool LineChannel::push_lines(std::string_view lines)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The queue is only full while the GUI is awake, so it always comes to empty it.
    room_.wait(lock, [this] { return closed_ || queue_.size() < queue_limit; });
    if (closed_)
        return false;
    queue_.append(lines);
    wake_gui(lock, queue_.size() >= flood_size);
    return true;
}

void LineChannel::end_input()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (closed_)
        return;
    input_ended_ = true;
    wake_gui(lock, true);
}

void LineChannel::fail(std::exception_ptr failure)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (closed_)
        return;
    failure_ = std::move(failure);
    wake_gui(lock, true);
}

void LineChannel::deliver_lines()
{
    if (continuation_.connected())
        return;                // the idle callback is already on it
    look_again_.disconnect();  // the reader could not wait for it
    try {
        if (deliver_slice())
            continuation_ = Glib::signal_idle().connect(sigc::mem_fun(*this, &LineChannel::deliver_slice),
                                                        Glib::PRIORITY_DEFAULT_IDLE);
    } catch (...) {
        // Nothing may leave a dispatcher's slot: glibmm would abort the process.
        give_up(std::current_exception());
    }
}

bool LineChannel::look_again()
{
    try {
        if (deliver_slice() && !continuation_.connected())
            continuation_ = Glib::signal_idle().connect(sigc::mem_fun(*this, &LineChannel::deliver_slice),
                                                        Glib::PRIORITY_DEFAULT_IDLE);
    } catch (...) {
        give_up(std::current_exception());
    }
    return false;
}

// True while lines are left for a later slice.
bool LineChannel::deliver_slice()
{
    if (closed_ || end_delivered_)
        return false;
    delivering_ = true;
    Next next = Next::Nothing;
    try {
        next = hand_over_slice();
    } catch (...) {
        // Nothing may leave an idle callback either; a consumer that threw gets nothing but the failure.
        give_up(std::current_exception());
    }
    delivering_ = false;
    if (closed_) {
        taken_ = std::string();  // no line is in the consumer's hands any more
        return false;
    }
    if (next == Next::Look)
        look_again_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &LineChannel::look_again), look_again_ms);
    return next == Next::Slice;
}

LineChannel::Next LineChannel::hand_over_slice()
{
    const auto deadline = std::chrono::steady_clock::now() + delivery_slice;
    for (unsigned delivered = 1;; ++delivered) {
        if (closed_)
            return Next::Nothing;
        if (taken_next_ == taken_.size()) {
            taken_.clear();
            taken_next_ = 0;
            std::unique_lock<std::mutex> lock(mutex_);
            if (!queue_.empty()) {
                gui_looks_later_ = false;
                // The two buffers trade places, so neither is allocated again while the flood lasts.
                taken_.swap(queue_);
                lock.unlock();
                room_.notify_one();
            } else if (failure_ || input_ended_) {
                end_delivered_ = true;
                const std::exception_ptr failure = failure_;
                lock.unlock();
                if (failure)
                    consumer_->input_failed(failure);
                else
                    consumer_->end_of_input();
                return Next::Nothing;
            } else if (delivered > 1) {
                // Lines are coming: the GUI stays awake and looks for the next ones itself.
                gui_looks_later_ = true;
                lock.unlock();
                consumer_->end_slice();
                return Next::Look;
            } else {
                gui_awake_ = false;  // from here on the reader has to wake us for the next line
                lock.unlock();
                consumer_->end_slice();
                return Next::Nothing;
            }
        }
        const char* line = taken_.data() + taken_next_;
        const auto* newline = static_cast<const char*>(std::memchr(line, '\n', taken_.size() - taken_next_));
        const auto length = static_cast<std::size_t>(newline - line);
        taken_next_ += length + 1;
        consumer_->take_line(std::string_view(line, length));
        if (delivered % lines_per_clock_check == 0 && std::chrono::steady_clock::now() >= deadline) {
            if (closed_)
                return Next::Nothing;
            consumer_->end_slice();
            return Next::Slice;
        }
    }
}

void LineChannel::give_up(std::exception_ptr failure)
{
    LineConsumer* const consumer = consumer_;
    end_delivered_ = true;
    close();
    if (consumer != nullptr)
        consumer->input_failed(std::move(failure));
}

void LineChannel::close()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        queue_ = std::string();
    }
    room_.notify_all();
    continuation_.disconnect();
    look_again_.disconnect();
    consumer_ = nullptr;
    // The consumer may be closing from inside take_line, holding a view of the current line.
    if (!delivering_)
        taken_ = std::string();
}

LineChannel& open_line_channel(LineConsumer& consumer)
{
    // Reachable from here for good, so leak checkers see the channels as kept rather than lost.
    static auto* const channels = new std::vector<std::unique_ptr<LineChannel>>();
    channels->reserve(channels->size() + 1);
    channels->push_back(std::unique_ptr<LineChannel>(new LineChannel(consumer)));
    return *channels->back();
}

}  // namespace qor
