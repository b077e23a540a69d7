#pragma once

#include <glibmm/dispatcher.h>
#include <sigc++/connection.h>
#include <sigc++/functors/slot.h>

#include <deque>
#include <mutex>
#include <string>

namespace qor {

// Where the thread that reads standard input meets the GUI thread. The consumer sees every line once, in
// input order, then one null pointer for the end of input, always on the GUI thread and never with the
// mutex held.
struct LineChannel {
    sigc::slot<void, const std::string*> on_line{};
    std::mutex mutex{};
    std::deque<std::string> lines{};  // guarded by mutex
    bool input_ended = false;         // guarded by mutex
    bool end_delivered = false;       // guarded by mutex
    Glib::Dispatcher wakeup{};

    // Guarded by mutex. Set by the reader when it wakes the GUI thread, cleared by the GUI thread when it
    // finds nothing left to do: one wake-up per idle spell of the GUI instead of one per line, so a flood
    // can neither fill the dispatcher's pipe (which would block the reader) nor keep its source always
    // ready (which would starve drawing and input, as that source outranks them).
    bool gui_awake = false;
    // Guarded by mutex; written on the GUI thread only, so that thread may read it without locking.
    bool closed = false;

    // GUI thread only: lines taken out of the queue in one go and not yet handed to the consumer, and the
    // idle callback that goes on handing them over after a slice has used up its time.
    std::deque<std::string> taken{};
    sigc::connection continuation{};

    // Reader thread only. False once the GUI has closed the channel: nobody wants the lines any more.
    bool push_line(const std::string& line);
    // Reader thread only, after its last push_line.
    void end_input();

    // GUI thread only; connected to wakeup. Hands lines to the consumer for a few milliseconds, then leaves
    // the rest to an idle callback that runs below drawing and input, so the window keeps being painted
    // and keeps answering while a flood is queued.
    void deliver_lines();

    // GUI thread only: the dialog has ended. No more calls of the consumer, the reader stops queuing.
    void close();

private:
    bool deliver_slice();
};

// A new channel on the GUI thread. Channels are never destroyed: the detached reader may still be blocked
// in read, or about to queue a line or emit the wake-up, when the dialog is long gone, so everything it
// can touch has to stay valid until the process ends (and the dispatcher may only die on the GUI thread).
LineChannel& open_line_channel();

}  // namespace qor
