#pragma once

#include <glibmm/dispatcher.h>
#include <sigc++/connection.h>

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>

namespace qor {

// What the lines are handed to, always on the GUI thread and never with the channel's lock held: every line
// once, in input order, then end_of_input or input_failed, and nothing after that.
class LineConsumer {
public:
    virtual void take_line(std::string_view line) = 0;
    // The main loop gets its turn next (to paint, to take input): what the lines so far ask for has to show
    // now. Lines come in runs of a few milliseconds' worth, so a consumer may leave its widgets alone until
    // here, or until end_of_input, which comes in place of the last run's end_slice.
    virtual void end_slice() = 0;
    virtual void end_of_input() = 0;
    // The input could not be read or queued, or one of the calls above threw: `failure` is what went wrong.
    virtual void input_failed(std::exception_ptr failure) noexcept = 0;

protected:
    ~LineConsumer() = default;
};

// Where the thread that reads standard input meets the GUI thread.
class LineChannel {
public:
    LineChannel(const LineChannel&) = delete;
    LineChannel& operator=(const LineChannel&) = delete;

    // Reader thread only: complete lines, each followed by a newline, in one go. Waits while the queue is
    // full, which is what holds a producer back that is faster than the GUI. False once the GUI has closed
    // the channel: nobody wants the lines any more.
    bool push_lines(std::string_view lines);
    // Reader thread only, after its last push_lines.
    void end_input();
    // Reader thread only, instead of end_input.
    void fail(std::exception_ptr failure);

    // GUI thread only: the dialog has ended. No more calls of the consumer; the reader stops queuing.
    void close();

private:
    friend LineChannel& open_line_channel(LineConsumer& consumer);
    explicit LineChannel(LineConsumer& consumer);

    // Wakes the GUI thread unless it is already awake, or, `now`, unless it is doing more than meaning to look
    // later; called with the lock held, emits after releasing it.
    void wake_gui(std::unique_lock<std::mutex>& lock, bool now);
    // Hands lines to the consumer for a few milliseconds, then leaves the rest to an idle callback that runs
    // below drawing and input, so the window keeps being painted and keeps answering during a flood.
    void deliver_lines();
    bool deliver_slice();
    enum class Next { Nothing, Slice, Look };
    Next hand_over_slice();
    bool look_again();
    void give_up(std::exception_ptr failure);

    std::mutex mutex_{};
    std::condition_variable room_{};  // the queue has room again, or the channel was closed
    // Guarded by mutex_.
    std::string queue_{};  // lines, each followed by a newline, oldest first
    bool input_ended_ = false;
    std::exception_ptr failure_{};
    // Set by the reader when it wakes the GUI thread, cleared by the GUI thread when it finds nothing left
    // to do: one wake-up per idle spell of the GUI instead of one per read, so a flood can neither fill the
    // dispatcher's pipe (which would block the reader) nor keep its source always ready (which would
    // starve drawing and input, as that source outranks them). While lines come at a steady pace, the GUI
    // stays awake and looks for them itself, a frame's time after it took the last ones, instead of being
    // woken for each read.
    bool gui_awake_ = false;
    // The GUI is awake only in that it will look for lines a frame's time from now: a reader that has queued
    // so many that they could fill the queue before then, or has come to the end, wakes it at once.
    bool gui_looks_later_ = false;
    // Written under mutex_ on the GUI thread only, so that thread may read it without locking.
    bool closed_ = false;

    // GUI thread only.
    LineConsumer* consumer_ = nullptr;
    std::string taken_{};  // taken out of the queue in one go, handed over from taken_next_ on
    std::size_t taken_next_ = 0;
    bool delivering_ = false;  // inside deliver_slice, so a line may be in the consumer's hands
    bool end_delivered_ = false;
    sigc::connection continuation_{};
    sigc::connection look_again_{};
    Glib::Dispatcher wakeup_{};
};

// A new channel, made on the GUI thread, that hands what comes in to the consumer from that thread's main
// loop. Channels are never destroyed: the detached reader may still be blocked in read, or about to queue a
// line or emit the wake-up, when the dialog is long gone, so everything it can touch has to stay valid until
// the process ends (and the dispatcher may only die on the GUI thread).
LineChannel& open_line_channel(LineConsumer& consumer);

}  // namespace qor
