#include "desktop/typing_guard.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>

namespace qor {
namespace {

bool reports_every_window(GtkWindow* dialog)
{
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(dialog));
    return GDK_IS_X11_DISPLAY(display) && watch_x11_keys(display);
}

// The row of the dialog's buttons, shown insensitive as a whole: each button keeps its own sensitivity (a
// progress dialog's OK until the job is done).
GtkWidget* button_row(GtkWindow* window)
{
    if (!GTK_IS_DIALOG(window))
        return nullptr;
    // NOTE: GTK 3 offers the row under no other name.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return gtk_dialog_get_action_area(GTK_DIALOG(window));
    G_GNUC_END_IGNORE_DEPRECATIONS
}

// With the display's current time: the window manager weighs a request to come to the front by how recent it is.
void ask_to_be_in_front(GtkWindow* dialog)
{
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(dialog));
    if (window != nullptr && GDK_IS_X11_WINDOW(window))
        gtk_window_present_with_time(dialog, gdk_x11_get_server_time(window));
}

}  // namespace

void watch_typing()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr && GDK_IS_X11_DISPLAY(display))
        watch_x11_keys(display);
}

TypingGuard::TypingGuard(GtkWindow* dialog)
    : dialog_(dialog), every_window_(reports_every_window(dialog)), hold_back_(every_window_)
{
    GtkWidget* widget = GTK_WIDGET(dialog);
    handlers_[0] = g_signal_connect(widget, "key-press-event", G_CALLBACK(on_key), this);
    handlers_[1] = g_signal_connect(widget, "key-release-event", G_CALLBACK(on_key), this);
    // Where the display tells of the dialog's own keys alone, the keyboard's arrival is what the keys are
    // weighed against.
    if (!every_window_ || !feed_x11_keys(widget, *this))
        handlers_[2] = g_signal_connect(widget, "focus-in-event", G_CALLBACK(on_focus_in), this);
}

TypingGuard::~TypingGuard()
{
    for (unsigned long handler : handlers_)
        if (handler != 0)
            g_signal_handler_disconnect(dialog_, handler);
    if (quiet_timer_ != 0)
        g_source_remove(quiet_timer_);
    if (every_window_)
        stop_x11_keys();
    if (shown_holding_)
        if (GtkWidget* row = button_row(dialog_))
            gtk_widget_set_sensitive(row, TRUE);
    if (focus_ != nullptr)
        g_object_remove_weak_pointer(G_OBJECT(focus_), reinterpret_cast<gpointer*>(&focus_));
}

void TypingGuard::pressed_anywhere(std::uint32_t time, std::int64_t local_us)
{
    hold_back_.note_press(time, local_us);
    show();
}

void TypingGuard::pressed_earlier(std::optional<std::uint32_t> time, std::int64_t local_us)
{
    hold_back_.note_earlier_press(time, local_us);
}

void TypingGuard::dialog_mapped(std::int64_t local_us)
{
    hold_back_.arrive(local_us);
    show();
}

void TypingGuard::show()
{
    const bool holding = hold_back_.holding();
    if (holding)
        wait_for_quiet();
    if (holding != shown_holding_) {
        shown_holding_ = holding;
        GtkWidget* row = button_row(dialog_);
        if (holding) {
            if (focus_ == nullptr && (focus_ = gtk_window_get_focus(dialog_)) != nullptr)
                g_object_add_weak_pointer(G_OBJECT(focus_), reinterpret_cast<gpointer*>(&focus_));
            if (row != nullptr)
                gtk_widget_set_sensitive(row, FALSE);
        } else {
            if (row != nullptr)
                gtk_widget_set_sensitive(row, TRUE);
            // An insensitive widget loses the focus: the button that had it gets it back.
            if (focus_ != nullptr && gtk_window_get_focus(dialog_) == nullptr && gtk_widget_is_sensitive(focus_))
                gtk_widget_grab_focus(focus_);
            if (every_window_ && !gtk_window_is_active(dialog_))
                ask_to_be_in_front(dialog_);
        }
    }
    if (every_window_ && !hold_back_.watching())
        stop_x11_keys();
}

// Below the display's events: when the end is due while presses wait to be handled, they come first.
void TypingGuard::wait_for_quiet()
{
    if (quiet_timer_ != 0)
        return;
    const std::int64_t left_us = std::max<std::int64_t>(0, hold_back_.quiet_at() - g_get_monotonic_time());
    quiet_timer_ =
        g_timeout_add_full(G_PRIORITY_LOW, static_cast<guint>((left_us + 999) / 1000), on_quiet, this, nullptr);
}

int TypingGuard::on_quiet(void* data)
{
    auto* guard = static_cast<TypingGuard*>(data);
    guard->quiet_timer_ = 0;
    guard->hold_back_.end_if_quiet(g_get_monotonic_time());
    guard->show();
    return G_SOURCE_REMOVE;
}

int TypingGuard::on_key(GtkWidget*, GdkEventKey* event, void* data)
{
    auto* guard = static_cast<TypingGuard*>(data);
    const gint64 now = g_get_monotonic_time();
    const bool held = event->type == GDK_KEY_RELEASE
                          ? guard->hold_back_.hold_release(event->hardware_keycode, now)
                          : guard->hold_back_.hold_press(event->hardware_keycode, event->time, now);
    guard->show();
    return held;
}

int TypingGuard::on_focus_in(GtkWidget*, GdkEventFocus*, void* data)
{
    auto* guard = static_cast<TypingGuard*>(data);
    guard->hold_back_.arrive(g_get_monotonic_time());
    guard->show();
    return FALSE;
}

}  // namespace qor
