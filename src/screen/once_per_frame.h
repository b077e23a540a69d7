#pragma once

#include <gdk/gdk.h>
#include <sigc++/connection.h>
#include <sigc++/functors/slot.h>

namespace Gtk {
class Widget;
}  // namespace Gtk

namespace qor {

// Work that changes what a window shows, done at most once a frame however often it is asked for: nothing
// reaches the screen between two frames, so doing it more often only costs time. The first request after a
// frame is done at once; a later one waits until the next frame has been painted and is then done once, from
// the main loop at the given priority, for all the requests in between (the work asked for last is done).
// Where the widget has no frame clock yet (its window is not shown), every request is done at once.
class OncePerFrame {
public:
    OncePerFrame() = default;
    OncePerFrame(const OncePerFrame&) = delete;
    OncePerFrame& operator=(const OncePerFrame&) = delete;
    ~OncePerFrame() { cancel(); }

    void request(Gtk::Widget& widget, const sigc::slot<void()>& work, int priority);
    // Whatever waits is not done.
    void cancel();
    bool waiting() const { return after_paint_ != 0 || idle_.connected(); }

private:
    static void on_after_paint(GdkFrameClock* clock, gpointer self);
    void run();

    sigc::slot<void()> work_{};
    int priority_ = 0;
    GdkFrameClock* clock_ = nullptr;  // held while after_paint_ is connected to it
    gulong after_paint_ = 0;
    sigc::connection idle_{};
    gint64 done_in_frame_ = -1;  // the frame clock's counter when the work was last done
};

}  // namespace qor
