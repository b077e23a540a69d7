// Kept apart from the code built on gtkmm: the X11 headers define macros that collide with gtkmm's names.
#include "desktop/x11_keys.h"

#include "desktop/hold_back.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/sync.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace qor {
namespace {

struct Watch {
    GdkDisplay* display = nullptr;  // the X display watched, null until a watch began
    int input_opcode = -1;          // the XInput extension's, whose events carry the presses
    bool reporting = false;         // the display reports every key press to this process
    X11KeyFeed* feed = nullptr;     // the run's, while there is one
    GtkWidget* dialog = nullptr;
    Window dialog_window = 0;  // until it maps
    gulong realized = 0;
};

Watch watch;

void report_presses(bool on)
{
    if (watch.reporting == on)
        return;
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(watch.display);
    unsigned char bits[XIMaskLen(XI_RawKeyPress)] = {};
    if (on)
        XISetMask(bits, XI_RawKeyPress);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    // A server without XInput 2 has no raw events: the keys then simply act at once, as they always did.
    gdk_x11_display_error_trap_push(watch.display);
    XISelectEvents(xdisplay, DefaultRootWindow(xdisplay), &mask, 1);
    gdk_x11_display_error_trap_pop_ignored(watch.display);
    // At once: a key pressed before the request reaches the server is never reported.
    gdk_display_flush(watch.display);
    watch.reporting = on;
}

// In the order the display sends them, which is what tells a key pressed before the dialog mapped from one
// pressed after it; the toolkit handles its own events later, and some in another order.
GdkFilterReturn watch_events(GdkXEvent* native, GdkEvent*, gpointer)
{
    const auto* event = static_cast<XEvent*>(native);
    if (event->type == GenericEvent) {
        const XGenericEventCookie& cookie = event->xcookie;
        if (cookie.extension != watch.input_opcode || cookie.evtype != XI_RawKeyPress)
            return GDK_FILTER_CONTINUE;
        // The toolkit has fetched the event's data before it asks the filters.
        if (cookie.data != nullptr && watch.feed != nullptr)
            watch.feed->pressed_anywhere(static_cast<std::uint32_t>(static_cast<const XIRawEvent*>(cookie.data)->time),
                                         g_get_monotonic_time());
        return GDK_FILTER_REMOVE;
    }
    if (event->type == MapNotify && watch.dialog_window != 0 && event->xmap.window == watch.dialog_window) {
        watch.dialog_window = 0;
        if (watch.feed != nullptr)
            watch.feed->dialog_mapped(g_get_monotonic_time());
    }
    return GDK_FILTER_CONTINUE;
}

// The last key press, when it was recent: how long ago, in milliseconds, and the display's time of it, as the
// display counts them for the keyboard alone, whichever window had it: the root window, none, or one that has
// gone with the dialog just answered. Only when it was recent does it matter, and only then is it told from the
// display's own start, which it counts as the keyboard's last use: then no device has been idle longer than the
// keyboard (of the devices every server has, some never send anything, as its power button), and no key was
// pressed since.
struct RecentPress {
    std::uint32_t ago_ms = 0;
    std::optional<std::uint32_t> time{};
};

// An idle time, held at the most a 32-bit count of milliseconds holds; or, `wrapping`, the display's time, which
// wraps around as event times do.
std::optional<std::uint32_t> counter_ms(Display* xdisplay, XSyncCounter counter, bool wrapping = false)
{
    XSyncValue value;
    if (!XSyncQueryCounter(xdisplay, counter, &value))
        return std::nullopt;
    return wrapping || XSyncValueHigh32(value) == 0 ? XSyncValueLow32(value) : UINT32_MAX;
}

std::optional<RecentPress> recent_press(GdkDisplay* display)
{
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    int event_base = 0;
    int error_base = 0;
    if (!XSyncQueryExtension(xdisplay, &event_base, &error_base))
        return std::nullopt;
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* keyboard = seat != nullptr ? gdk_seat_get_keyboard(seat) : nullptr;
    if (keyboard == nullptr)
        return std::nullopt;
    const std::string name = "DEVICEIDLETIME " + std::to_string(gdk_x11_device_get_id(keyboard));
    constexpr std::string_view device_idle = "DEVICEIDLETIME ";
    int count = 0;
    gdk_x11_display_error_trap_push(display);
    XSyncSystemCounter* counters = XSyncListSystemCounters(xdisplay, &count);
    const XSyncSystemCounter* keyboard_counter = nullptr;
    const XSyncSystemCounter* server_time = nullptr;
    for (int i = 0; i < count; ++i) {
        if (name == counters[i].name)
            keyboard_counter = &counters[i];
        else if (std::string_view(counters[i].name) == "SERVERTIME")
            server_time = &counters[i];
    }
    std::optional<RecentPress> press;
    std::optional<std::uint32_t> ago = keyboard_counter ? counter_ms(xdisplay, keyboard_counter->counter)
                                                        : std::nullopt;
    if (ago && *ago < typing_quiet_ms) {
        std::uint32_t longest = 0;
        for (int i = 0; i < count; ++i) {
            if (&counters[i] != keyboard_counter &&
                std::string_view(counters[i].name).substr(0, device_idle.size()) == device_idle)
                longest = std::max(longest, counter_ms(xdisplay, counters[i].counter).value_or(0));
        }
        // Read after the others, the keyboard's count is the larger where all began together.
        ago = counter_ms(xdisplay, keyboard_counter->counter);
        if (ago && *ago < longest) {
            press = RecentPress{*ago};
            if (server_time != nullptr)
                if (const std::optional<std::uint32_t> now = counter_ms(xdisplay, server_time->counter, true))
                    press->time = *now - *ago;
        }
    }
    if (counters != nullptr)
        XSyncFreeSystemCounterList(counters);
    gdk_x11_display_error_trap_pop_ignored(display);
    return press;
}

// The XInput extension's major opcode, or -1 where the display has none. GDK's XInput 2 device manager learnt it
// as the display opened; asking the server again would cost a round trip, milliseconds over a remote link.
int input_opcode(GdkDisplay* display)
{
    int opcode = -1;
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    GObject* manager = nullptr;
    if (pointer != nullptr && g_object_class_find_property(G_OBJECT_GET_CLASS(pointer), "device-manager") != nullptr)
        g_object_get(pointer, "device-manager", &manager, nullptr);
    if (manager != nullptr) {
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(manager), "opcode") != nullptr)
            g_object_get(manager, "opcode", &opcode, nullptr);
        g_object_unref(manager);
    }
    if (opcode > 0)
        return opcode;
    int event_base = 0;
    int error_base = 0;
    if (!XQueryExtension(GDK_DISPLAY_XDISPLAY(display), "XInputExtension", &opcode, &event_base, &error_base))
        return -1;
    return opcode;
}

void note_dialog_window(GtkWidget* widget, gpointer)
{
    if (widget == watch.dialog)
        watch.dialog_window = GDK_WINDOW_XID(gtk_widget_get_window(widget));
}

}  // namespace

bool watch_x11_keys(GdkDisplay* display)
{
    if (watch.display != nullptr)
        return watch.display == display;
    watch.input_opcode = input_opcode(display);
    if (watch.input_opcode < 0)
        return false;
    watch.display = display;
    gdk_window_add_filter(nullptr, watch_events, nullptr);
    return true;
}

bool feed_x11_keys(GtkWidget* dialog, X11KeyFeed& feed)
{
    GdkDisplay* display = gtk_widget_get_display(dialog);
    if (!GDK_IS_X11_DISPLAY(display) || !watch_x11_keys(display))
        return false;
    stop_x11_keys();
    // The presses are reported from here on; of those before, the display can only say when the last was.
    report_presses(true);
    watch.feed = &feed;
    watch.dialog = dialog;
    if (gtk_widget_get_realized(dialog))
        note_dialog_window(dialog, nullptr);
    else
        watch.realized = g_signal_connect_after(dialog, "realize", G_CALLBACK(note_dialog_window), nullptr);
    // Taken before the question, the press counts as made no later than it was, however long the answer takes.
    const std::int64_t asked = g_get_monotonic_time();
    if (const std::optional<RecentPress> press = recent_press(display))
        feed.pressed_earlier(press->time, asked - std::int64_t{press->ago_ms} * 1000);
    return true;
}

void stop_x11_keys()
{
    if (watch.realized != 0)
        g_signal_handler_disconnect(watch.dialog, watch.realized);
    watch.realized = 0;
    watch.feed = nullptr;
    watch.dialog = nullptr;
    watch.dialog_window = 0;
    if (watch.display != nullptr)
        report_presses(false);
}

}  // namespace qor
