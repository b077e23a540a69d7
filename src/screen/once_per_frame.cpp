/*
 * Runs work at once if the widget's frame counter has moved on since the last run, and otherwise
 * parks it, first on the frame clock's after-paint signal and then on an idle source. Requests
 * made meanwhile only replace the stored work and priority; cancel() undoes whichever stage is
 * pending.
 */
#include "screen/once_per_frame.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/widget.h>

namespace qor {

void OncePerFrame::request(Gtk::Widget& widget, const sigc::slot<void()>& work, int priority)
{
    work_ = work;
    priority_ = priority;
    if (waiting())
        return;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
    if (clock == nullptr || gdk_frame_clock_get_frame_counter(clock) != done_in_frame_) {
        // Noted before the call: with a clock at frame 7, work that asks again finds 7 here and
        // waits instead of recursing.
        done_in_frame_ = clock == nullptr ? -1 : gdk_frame_clock_get_frame_counter(clock);
        work_();
        return;
    }
    clock_ = GDK_FRAME_CLOCK(g_object_ref(clock));
    after_paint_ = g_signal_connect(clock, "after-paint", G_CALLBACK(on_after_paint), this);
    // Without this an idle clock would emit no after-paint, and the work would wait for some
    // unrelated redraw.
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
}

void OncePerFrame::on_after_paint(GdkFrameClock* clock, gpointer self)
{
    auto& pace = *static_cast<OncePerFrame*>(self);
    pace.done_in_frame_ = gdk_frame_clock_get_frame_counter(clock);
    g_signal_handler_disconnect(pace.clock_, pace.after_paint_);
    g_object_unref(pace.clock_);
    pace.clock_ = nullptr;
    pace.after_paint_ = 0;
    // Not from inside the frame: the display server gets the frame only once the main loop is back.
    pace.idle_ = Glib::signal_idle().connect(
        [&pace] {
            pace.run();
            return false;
        },
        pace.priority_);
}

void OncePerFrame::run()
{
    // The work may ask again, or end what owns this.
    const sigc::slot<void()> work = work_;
    work();
}

void OncePerFrame::cancel()
{
    idle_.disconnect();
    if (after_paint_ != 0) {
        g_signal_handler_disconnect(clock_, after_paint_);
        g_object_unref(clock_);
        clock_ = nullptr;
        after_paint_ = 0;
    }
}

}  // namespace qor
