// Kept apart from the code built on gtkmm: the X11 headers define macros that collide with gtkmm's names.
#include "desktop/typing_guard.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/sync.h>

#include <bitset>
#include <optional>
#include <string>

namespace qor {
namespace {

// What this process knows of the keyboard of its X display, and of the dialog whose run it is.
struct Typing {
    GdkDisplay* display = nullptr;  // the X display watched, null until a watch began
    int input_opcode = -1;          // the XInput extension's, whose events carry the presses
    bool watching = false;          // the display reports every key press to this process
    bool pressed = false;           // a key was pressed since shortly before the watch began
    bool press_time_known = false;  // a press was reported, at last_press
    std::uint32_t last_press = 0;   // the display's time of the latest reported press
    gint64 earlier_press = 0;       // the monotonic time of a press made before the watch began
    GtkWidget* dialog = nullptr;
    Window dialog_window = 0;
    bool holding = false;     // keys are held back from the dialog
    std::bitset<256> held{};  // keys whose press was held back, until they are released
};

Typing typing;

void report_presses(bool on)
{
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(typing.display);
    unsigned char bits[XIMaskLen(XI_RawKeyPress)] = {};
    if (on)
        XISetMask(bits, XI_RawKeyPress);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    // A server without XInput 2 has no raw events: the keys then simply act at once, as they always did.
    gdk_x11_display_error_trap_push(typing.display);
    XISelectEvents(xdisplay, DefaultRootWindow(xdisplay), &mask, 1);
    gdk_x11_display_error_trap_pop_ignored(typing.display);
    // At once: a key pressed before the request reaches the server is never reported.
    gdk_display_flush(typing.display);
    typing.watching = on;
}

// Whether the keyboard had been quiet for long enough before a press at `time`, in the display's time. Of a press
// made before the watch began only the moment this process learnt of it is known, by its own clock.
bool quiet_before(std::uint32_t time)
{
    if (typing.press_time_known)
        return static_cast<std::int32_t>(time - typing.last_press) >= static_cast<std::int32_t>(typing_quiet_ms);
    return g_get_monotonic_time() - typing.earlier_press >= gint64{typing_quiet_ms} * 1000;
}

void stop_holding()
{
    typing.holding = false;
    report_presses(false);
}

void note_press(std::uint32_t time)
{
    if (typing.holding && quiet_before(time)) {
        stop_holding();
        return;
    }
    typing.pressed = true;
    typing.press_time_known = true;
    typing.last_press = time;
}

// The moment the dialog can first take the keyboard: keys pressed before it were meant for another window, and
// the person pressing them may not have seen the dialog come.
void on_dialog_mapped()
{
    typing.dialog_window = 0;
    typing.holding = typing.pressed;
    if (!typing.holding)
        report_presses(false);
}

// In the order the display sends them, which is what tells a key pressed before the dialog mapped from one
// pressed after it; the toolkit handles its own events later, and some in another order.
GdkFilterReturn watch_events(GdkXEvent* native, GdkEvent*, gpointer)
{
    const auto* event = static_cast<XEvent*>(native);
    if (event->type == GenericEvent) {
        const XGenericEventCookie& cookie = event->xcookie;
        if (cookie.extension != typing.input_opcode || cookie.evtype != XI_RawKeyPress)
            return GDK_FILTER_CONTINUE;
        // The toolkit has fetched the event's data before it asks the filters.
        if (cookie.data != nullptr)
            note_press(static_cast<std::uint32_t>(static_cast<const XIRawEvent*>(cookie.data)->time));
        return GDK_FILTER_REMOVE;
    }
    if (event->type == MapNotify && typing.dialog_window != 0 && event->xmap.window == typing.dialog_window)
        on_dialog_mapped();
    return GDK_FILTER_CONTINUE;
}

// One word of a window's property, if the window still exists and has it.
std::optional<unsigned long> property_word(GdkDisplay* display, Window window, const char* name, Atom type)
{
    Atom found_type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(display);
    const int status = XGetWindowProperty(GDK_DISPLAY_XDISPLAY(display), window,
                                          gdk_x11_get_xatom_by_name_for_display(display, name), 0, 1, False, type,
                                          &found_type, &format, &count, &left, &data);
    gdk_x11_display_error_trap_pop_ignored(display);
    std::optional<unsigned long> word;
    if (status == Success && found_type == type && format == 32 && count == 1)
        word = *reinterpret_cast<unsigned long*>(data);
    if (data != nullptr)
        XFree(data);
    return word;
}

// Whether a window is there that takes the keys typed now: under a window manager the one it has made active,
// else the one with the keyboard focus. Not when the keyboard went to a window that is gone (a dialog just
// answered), which leaves it with none, or with the root window, or with the window manager itself, and which
// a window manager may go on naming active for a moment.
bool keyboard_with_a_window(GdkDisplay* display)
{
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    const Window root = DefaultRootWindow(xdisplay);
    GdkScreen* screen = gdk_display_get_default_screen(display);
    if (gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"))) {
        const std::optional<unsigned long> active = property_word(display, root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
        if (!active || *active == None)
            return false;
        // What the window manager says of the window itself: shown, not withdrawn or gone.
        const Atom state = gdk_x11_get_xatom_by_name_for_display(display, "WM_STATE");
        const std::optional<unsigned long> shown = property_word(display, *active, "WM_STATE", state);
        return shown && *shown == NormalState;
    }
    // Without a window manager the server moves the focus itself when its window goes.
    Window focus = None;
    int revert_to = 0;
    XGetInputFocus(xdisplay, &focus, &revert_to);
    return focus != None && focus != PointerRoot && focus != root;
}

// How long ago the keyboard was last used, in milliseconds, as the display counts it for the keyboard alone.
std::optional<std::uint32_t> keyboard_idle_ms(GdkDisplay* display)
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
    std::optional<std::uint32_t> idle;
    int count = 0;
    gdk_x11_display_error_trap_push(display);
    XSyncSystemCounter* counters = XSyncListSystemCounters(xdisplay, &count);
    for (int i = 0; i < count; ++i) {
        XSyncValue value;
        if (name == counters[i].name && XSyncQueryCounter(xdisplay, counters[i].counter, &value)) {
            idle = XSyncValueHigh32(value) == 0 ? XSyncValueLow32(value) : UINT32_MAX;
            break;
        }
    }
    if (counters != nullptr)
        XSyncFreeSystemCounterList(counters);
    gdk_x11_display_error_trap_pop_ignored(display);
    return idle;
}

// Keys pressed before the display reported them to this process: it knows only when the keyboard was last used,
// and whether a window is there that took the keys.
void note_earlier_typing(GdkDisplay* display)
{
    if (!keyboard_with_a_window(display))
        return;
    const std::optional<std::uint32_t> idle = keyboard_idle_ms(display);
    if (!idle || *idle >= typing_quiet_ms)
        return;
    typing.pressed = true;
    typing.earlier_press = g_get_monotonic_time() - gint64{*idle} * 1000;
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

bool begin_watch(GdkDisplay* display)
{
    if (typing.display == nullptr) {
        typing.input_opcode = input_opcode(display);
        if (typing.input_opcode < 0)
            return false;
        typing.display = display;
        gdk_window_add_filter(nullptr, watch_events, nullptr);
    }
    if (typing.display != display)
        return false;
    if (!typing.watching) {
        typing.pressed = false;
        typing.press_time_known = false;
        // The presses are reported from here on; what came before, the display can only sum up.
        report_presses(true);
        note_earlier_typing(display);
    }
    return true;
}

// A key the dialog must not act on is handled here, before the window passes it on: then no mnemonic, default
// response, key binding, focused button or text field sees it.
gboolean hold_back_key(GtkWidget*, GdkEventKey* event, gpointer)
{
    const std::size_t key = event->hardware_keycode;
    if (key >= typing.held.size())
        return typing.holding;
    if (event->type == GDK_KEY_RELEASE) {
        if (!typing.held.test(key))
            return FALSE;
        typing.held.reset(key);
        return TRUE;
    }
    // A key that is held down repeats its press without a new report: it stays held back until released.
    if (typing.held.test(key))
        return TRUE;
    if (typing.holding && quiet_before(static_cast<std::uint32_t>(event->time)))
        stop_holding();
    if (!typing.holding)
        return FALSE;
    typing.held.set(key);
    return TRUE;
}

void note_dialog_window(GtkWidget* widget, gpointer)
{
    if (widget == typing.dialog)
        typing.dialog_window = GDK_WINDOW_XID(gtk_widget_get_window(widget));
}

}  // namespace

void watch_typing()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr && GDK_IS_X11_DISPLAY(display))
        begin_watch(display);
}

TypingGuard::TypingGuard(GtkWindow* dialog) : dialog_(dialog)
{
    GtkWidget* widget = GTK_WIDGET(dialog);
    GdkDisplay* display = gtk_widget_get_display(widget);
    if (!GDK_IS_X11_DISPLAY(display) || !begin_watch(display))
        return;
    typing.dialog = widget;
    typing.dialog_window = 0;
    typing.holding = false;
    typing.held.reset();
    handlers_[0] = g_signal_connect(widget, "key-press-event", G_CALLBACK(hold_back_key), nullptr);
    handlers_[1] = g_signal_connect(widget, "key-release-event", G_CALLBACK(hold_back_key), nullptr);
    if (gtk_widget_get_realized(widget))
        note_dialog_window(widget, nullptr);
    else
        handlers_[2] = g_signal_connect_after(widget, "realize", G_CALLBACK(note_dialog_window), nullptr);
}

TypingGuard::~TypingGuard()
{
    for (unsigned long handler : handlers_)
        if (handler != 0)
            g_signal_handler_disconnect(dialog_, handler);
    if (typing.dialog != GTK_WIDGET(dialog_))
        return;
    // Keys of this run say nothing about the next one.
    if (typing.watching)
        report_presses(false);
    typing.dialog = nullptr;
    typing.dialog_window = 0;
    typing.holding = false;
    typing.pressed = false;
    typing.press_time_known = false;
    typing.held.reset();
}

}  // namespace qor
