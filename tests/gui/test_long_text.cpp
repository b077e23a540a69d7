/*
 * Runs dialogs on a display and checks where their text ends up: in a label when it fits, in a
 * scrolling text view when it does not. A WhenDialogRuns callback is set up before the run starts,
 * because the run blocks; inside it the test drains the main loop, inspects the mapped widgets and
 * then ends the run with a response or a key press. After the run, acted() tells whether the
 * checks took place at all. One table carries the dialog kinds through the same checks, while the
 * later tests change the label of a progress dialog that is already up and watch how often its
 * text is fitted.
 */
#include "text/long_text.h"

#include "dialogs/entry_dialog.h"
#include "dialogs/list_dialog.h"
#include "dialogs/message_dialog.h"
#include "dialogs/scale_dialog.h"
#include "dialogs/window.h"
#include "progress/progress_dialog.h"
#include "support/progress_feed.h"
#include "support/wait.h"
#include "support/when_dialog_runs.h"
#include "text/label.h"
#include "text/long_text_probe.h"
#include "text/text_label.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace qor {
namespace {

using test::drain_main_loop;
using test::wait_until;
using test::find_children;
using test::handle_progress_line;
using test::WhenDialogRuns;

// What `make 2>&1` prints: lines of about thirty characters.
std::string build_output(int lines)
{
    std::string text;
    // The line break goes before each line but the first, so n lines have n - 1 breaks and none at
    // the end. For 2 lines the result is "src/part.c:0: warning: unused", a break, and
    // "src/part.c:1: warning: unused".
    for (int n = 0; n < lines; ++n)
        text += (n == 0 ? "" : "\n") + std::string("src/part.c:") + std::to_string(n) + ": warning: unused";
    return text;
}

// The widget must be realized, since its window decides which monitor is asked and is dereferenced
// unchecked. The work area leaves out what panels and docks take, so it can be smaller than the
// monitor.
GdkRectangle work_area_of(Gtk::Widget& widget)
{
    GdkDisplay* display = gtk_widget_get_display(widget.gobj());
    GdkRectangle area{};
    gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(display, widget.get_window()->gobj()), &area);
    return area;
}

// A view that was built but is hidden does not count: being mapped is what tells a text shown in
// the view from one shown in the label. Null therefore means that no view is on screen.
Gtk::TextView* shown_view(Gtk::Dialog& dialog)
{
    for (Gtk::TextView* view : find_children<Gtk::TextView>(dialog))
        if (view->get_mapped())
            return view;
    return nullptr;
}

// Compares the text after markup and escapes are worked out, so a label set to "<b>Three</b>"
// matches "Three". The whole text has to be equal, not just a part of it.
bool shows_in_a_label(Gtk::Dialog& dialog, const Glib::ustring& text)
{
    for (Gtk::Label* label : find_children<Gtk::Label>(dialog))
        if (label->get_mapped() && label->get_text() == text)
            return true;
    return false;
}

// Reads the whole buffer, including the lines that are scrolled out of sight.
Glib::ustring text_of(Gtk::TextView& view)
{
    return view.get_buffer()->get_text();
}

// The dialog kinds that show a --text, each built and run the way its runner does.
struct Kind {
    const char* name;
    // Blocks until the dialog gets a response and returns that response, so a WhenDialogRuns must
    // exist before the call.
    std::function<int(const DialogOptions&)> show;
};

const Kind kinds[] = {
    {"message",
     [](const DialogOptions& options) {
         // The options are shared by all kinds and const, so a kind that needs more than the text
         // works on its own copy.
         DialogOptions message = options;
         message.kind = DialogKind::Error;
         const std::unique_ptr<Gtk::MessageDialog> dialog = build_message_dialog(message);
         return show_and_run(*dialog, message);
     }},
    {"entry",
     [](const DialogOptions& options) {
         Gtk::Dialog dialog;
         build_entry_dialog(dialog, options);
         return show_and_run(dialog, options);
     }},
    {"scale",
     [](const DialogOptions& options) {
         Gtk::Dialog dialog;
         build_scale_dialog(dialog, options);
         return show_and_run(dialog, options);
     }},
    {"list",
     [](const DialogOptions& options) {
         DialogOptions list_options = options;
         // One column and two rows give the list something to show beside the text. The same
         // completed options go to the constructor and to the run.
         list_options.columns = {"A"};
         list_options.rows = {"a", "b"};
         ListDialog list(list_options);
         return show_and_run(list.dialog(), list_options);
     }},
    {"progress",
     [](const DialogOptions& options) {
         Gtk::Dialog dialog;
         build_progress_dialog(dialog, options);
         return show_and_run(dialog, options);
     }},
};

TEST(LongText, TextsTallerThanTheWorkAreaScrollInsideIt)
{
    // At a modest ten pixels a line, 4000 lines would need 40000 pixels, far more than a monitor
    // has.
    const std::string text = build_output(4000);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const WhenDialogRuns inspect([&text](Gtk::Dialog& dialog) {
            drain_main_loop();
            Gtk::TextView* view = shown_view(dialog);
            // A failed ASSERT returns from the lambda, not from the test. It stands here because
            // the next lines dereference the view.
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(text_of(*view), text);
            EXPECT_FALSE(view->get_editable());
            EXPECT_FALSE(view->get_cursor_visible());
            EXPECT_FALSE(view->has_focus());  // the first focus is where the dialog puts it without a view
            EXPECT_FALSE(shows_in_a_label(dialog, text));
            const GdkRectangle area = work_area_of(dialog);
            EXPECT_LE(dialog.get_allocated_height(), area.height);
            EXPECT_LE(dialog.get_allocated_width(), area.width);
            const std::vector<Gtk::Button*> buttons = find_children<Gtk::Button>(*dialog.get_action_area());
            ASSERT_FALSE(buttons.empty());
            for (Gtk::Button* button : buttons) {
                // The button's top left corner is translated into the dialog's coordinates, so y
                // plus its height is its bottom edge there. In a dialog 1000 high, a button at 950
                // with a height of 34 ends at 984 and is in reach; a text that pushed it down
                // would break this.
                int x = 0, y = 0;
                ASSERT_TRUE(button->translate_coordinates(dialog, 0, 0, x, y));
                EXPECT_TRUE(button->get_mapped());
                EXPECT_LE(y + button->get_allocated_height(), dialog.get_allocated_height());
            }
            dialog.response(Gtk::RESPONSE_OK);
        });
        EXPECT_EQ(kind.show(DialogOptions{.text = text}), Gtk::RESPONSE_OK);
        // Without this, a callback that was not called would let the test pass with none of its
        // checks made.
        EXPECT_TRUE(inspect.acted());
    }
}

TEST(LongText, TextsThatFitStayInTheirLabel)
{
    // The second case holds markup and the two characters backslash and n, which are shown as real
    // line breaks. The third is build output too, but its 40 lines still fit and must stay in the
    // label.
    const struct {
        DialogOptions options;
        Glib::ustring shown;
    } cases[] = {
        {DialogOptions{.text = "The backup has finished."}, "The backup has finished."},
        {DialogOptions{.text = "<b>Three</b>\\nlines\\nhere"}, "Three\nlines\nhere"},
        {DialogOptions{.text = build_output(40)}, build_output(40)},
        {DialogOptions{.text = "a line that must not wrap", .no_wrap = true}, "a line that must not wrap"},
    };
    for (const auto& c : cases) {
        for (const Kind& kind : kinds) {
            // The first 30 bytes are enough to tell the cases apart and keep 40 lines out of a
            // failure message.
            SCOPED_TRACE(std::string(kind.name) + ": " + c.options.text.raw().substr(0, 30));
            const WhenDialogRuns inspect([&c](Gtk::Dialog& dialog) {
                drain_main_loop();
                EXPECT_EQ(shown_view(dialog), nullptr);
                EXPECT_TRUE(shows_in_a_label(dialog, c.shown));
                dialog.response(Gtk::RESPONSE_CANCEL);
            });
            kind.show(c.options);
            EXPECT_TRUE(inspect.acted());
        }
    }
}

TEST(LongText, LinesWiderThanTheWorkAreaScrollSideways)
{
    std::string line;
    // 400 times five characters make one line of 2000 characters, which at seven pixels each would
    // be 14000 pixels wide. The blank at its end has to survive in the view as well.
    for (int n = 0; n < 400; ++n)
        line += "word ";
    const WhenDialogRuns inspect([&line](Gtk::Dialog& dialog) {
        drain_main_loop();
        Gtk::TextView* view = shown_view(dialog);
        ASSERT_NE(view, nullptr);
        // With wrapping on, the view would break the line and have nothing to scroll sideways to.
        EXPECT_EQ(view->get_wrap_mode(), Gtk::WRAP_NONE);
        EXPECT_EQ(text_of(*view), line);
        const GdkRectangle area = work_area_of(dialog);
        EXPECT_LE(dialog.get_allocated_width(), area.width);
        // One line is as high as one line: the dialog is no taller than with a short message.
        EXPECT_LT(dialog.get_allocated_height(), area.height / 4);
        dialog.response(Gtk::RESPONSE_OK);
    });
    const DialogOptions options{.kind = DialogKind::Info, .text = line, .no_wrap = true};
    const std::unique_ptr<Gtk::MessageDialog> dialog = build_message_dialog(options);
    EXPECT_EQ(show_and_run(*dialog, options), Gtk::RESPONSE_OK);
    EXPECT_TRUE(inspect.acted());
}

// Keys reach the view as they reach any widget: through the toolkit's own event handling.
bool press(Gtk::Widget& widget, guint keyval, GdkModifierType state = GdkModifierType(0))
{
    // A new event is zeroed, so the fields not set below stay 0, among them the key code when the
    // keymap has no entry for the key.
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // The event owns a reference to its window, which gdk_event_free gives back. Without the extra
    // reference taken here, the widget's window would lose one that it still needs.
    event->key.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    event->key.state = state;
    // Key bindings are looked up by the key's code, as the keyboard sends it.
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    // On success the array of entries belongs to the caller. The first entry is taken, though a
    // keyval can be on several keys or groups.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys,
                                          &count) &&
        count > 0) {
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        event->key.group = static_cast<guint8>(keys[0].group);
    }
    // Freeing null is allowed, so this also covers a lookup that found nothing.
    g_free(keys);
    // An event made by hand has no device yet; it gets the seat's keyboard, as a typed key would
    // have.
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    // Delivers the event to this one widget and handles it before returning, so the caller can
    // check most effects at once.
    const bool handled = gtk_widget_event(widget.gobj(), event);
    gdk_event_free(event);
    return handled;
}

TEST(LongText, TheViewScrollsSelectsAndAnswersReturnLikeALabel)
{
    const std::string text = build_output(4000);
    const WhenDialogRuns keys([](Gtk::Dialog& dialog) {
        drain_main_loop();
        Gtk::TextView* view = shown_view(dialog);
        ASSERT_NE(view, nullptr);
        // The dialog does not give the view the focus by itself, so the test takes it as a click
        // would.
        view->grab_focus();
        // The adjustment's value is the scroll position: 0 at the top, more once the view has
        // moved down.
        const Glib::RefPtr<Gtk::Adjustment> scrolled = view->get_vadjustment();
        press(*view, GDK_KEY_Page_Down);
        EXPECT_TRUE(wait_until([&scrolled] { return scrolled->get_value() > 0.0; }));  // it may glide there
        press(*view, GDK_KEY_a, GDK_CONTROL_MASK);
        EXPECT_TRUE(view->get_buffer()->get_has_selection());
        press(*view, GDK_KEY_Return);  // OK is the default: the run ends with it
    });
    const DialogOptions options{.kind = DialogKind::Info, .text = text};
    const std::unique_ptr<Gtk::MessageDialog> dialog = build_message_dialog(options);
    // The callback gives no response of its own, so this OK stands for the Return key having
    // activated the default button from within the view.
    EXPECT_EQ(show_and_run(*dialog, options), Gtk::RESPONSE_OK);
    EXPECT_TRUE(keys.acted());
}

TEST(LongText, ProgressLabelLinesMoveBetweenLabelAndViewAndKeepTheWidth)
{
    Gtk::Dialog dialog;
    ProgressHandles handles = build_progress_dialog(dialog, DialogOptions{.text = "Copying"});
    // One word of 330 characters offers no blank to break at, so it would widen the dialog if the
    // label took its natural width.
    const std::string long_path = std::string(330, 'x');
    const std::string many_lines = "# " + build_output(4000);
    const WhenDialogRuns lines([&](Gtk::Dialog& shown) {
        drain_main_loop();
        // The width before the first change is what each step is measured against.
        const int width = shown.get_allocated_width();
        // The view is entered twice, the second time after a short line has gone back to the
        // label, so that both directions and a repeated change are covered.
        const struct {
            std::string line;
            bool in_view;
        } steps[] = {{"# " + long_path, false}, {many_lines, true}, {"# Copying again", false}, {many_lines, true}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.line.substr(0, 30));
            handle_progress_line(handles, &step.line);
            // The fit comes once a frame at most, and the label is held until it has come.
            const auto* label = dynamic_cast<const TextLabel*>(handles.label);
            ASSERT_NE(label, nullptr);
            // Waits for the view to appear or to go away, as the step says, and also for the label
            // to be let go. Checking one alone could catch the dialog halfway.
            EXPECT_TRUE(wait_until([&] { return (shown_view(shown) != nullptr) == step.in_view && !label->held(); }));
            drain_main_loop();
            // Skips the two characters "# " that mark the line as a label text.
            EXPECT_EQ(handles.label->get_text(), step.line.substr(2));  // the label keeps the text, shown or not
            EXPECT_EQ(shown.get_allocated_width(), width);
            EXPECT_LE(shown.get_allocated_height(), work_area_of(shown).height);
        }
        shown.response(Gtk::RESPONSE_CANCEL);
    });
    EXPECT_EQ(show_and_run(dialog, DialogOptions{}), Gtk::RESPONSE_CANCEL);
    EXPECT_TRUE(lines.acted());
}

// A progress dialog whose label the action changes while the dialog is up.
void with_progress_label(const std::function<void(Gtk::Dialog&, Gtk::Label&)>& action)
{
    // The handles point to widgets inside this dialog, so it has to outlive them and the run.
    Gtk::Dialog dialog;
    ProgressHandles handles = build_progress_dialog(dialog, DialogOptions{.text = "Copying"});
    const WhenDialogRuns act([&](Gtk::Dialog& shown) {
        drain_main_loop();
        // The label exists because the dialog was built with a text; the pointer would be null
        // otherwise.
        action(shown, *handles.label);
        shown.response(Gtk::RESPONSE_CANCEL);
    });
    EXPECT_EQ(show_and_run(dialog, DialogOptions{}), Gtk::RESPONSE_CANCEL);
    EXPECT_TRUE(act.acted());
}

bool settled(Gtk::Label& label)
{
    const auto* text_label = dynamic_cast<const TextLabel*>(&label);
    // A label of another type counts as not settled, so a wait on it runs into its limit instead
    // of passing by mistake.
    return text_label != nullptr && !text_label->held();
}

TEST(LongText, ANewTextThatFitsTheLabelIsNotFittedAgain)
{
    with_progress_label([](Gtk::Dialog& dialog, Gtk::Label& label) {
        // The counter has already moved while the dialog was built and shown, so only differences
        // from this value mean something.
        const unsigned before = times_fitted(label);
        // Each text is short enough for the label; the last one is the text that the dialog
        // started with.
        for (const char* text : {"Copying file 1", "Copying file 2 of 3", "<b>Done</b>", "Copying"}) {
            SCOPED_TRACE(text);
            set_label_text(label, text, false);
            drain_main_loop();
            EXPECT_EQ(times_fitted(label), before);
            EXPECT_TRUE(settled(label));
        }
        // A text that does not fit is fitted, once.
        set_label_text(label, build_output(4000), false);
        EXPECT_TRUE(wait_until([&] { return shown_view(dialog) != nullptr && settled(label); }));
        drain_main_loop();
        EXPECT_EQ(times_fitted(label), before + 1);
    });
}

TEST(LongText, ATextThatKeepsChangingIsFittedOnceAFrameAtMost)
{
    with_progress_label([](Gtk::Dialog& dialog, Gtk::Label& label) {
        // The clock belongs to the realized window, so it is asked for once the dialog is up.
        GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(dialog.gobj()));
        ASSERT_NE(clock, nullptr);
        const std::string texts[] = {build_output(4000), "Copying file 1"};  // in the view, in the label
        const gint64 first_frame = gdk_frame_clock_get_frame_counter(clock);
        const unsigned before = times_fitted(label);
        constexpr int changes = 60;
        // Even steps set the long text and odd ones the short. The last step is n = 59, which
        // picks texts[1], so the text must end up in the label.
        for (int n = 0; n < changes; ++n) {
            set_label_text(label, texts[n % 2], false);
            // Whatever the main loop has ready runs, frames included once they are due.
            test::run_main_loop_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(wait_until([&] { return shown_view(dialog) == nullptr && settled(label); }));
        drain_main_loop();
        const gint64 frames = gdk_frame_clock_get_frame_counter(clock) - first_frame;
        const unsigned fits = times_fitted(label) - before;
        std::printf("# %d changes of the text: %u fits in %lld frames\n", changes, fits,
                    static_cast<long long>(frames));
        EXPECT_GE(fits, 1u);
        // The changes take about 120 ms, some 7 frames at 60 Hz, so about 8 fits are allowed where
        // one per change would make 60. The extra one leaves room for a fit at the edge of the
        // count.
        EXPECT_LE(fits, static_cast<unsigned>(frames) + 1);
        EXPECT_TRUE(label.get_mapped());
        EXPECT_EQ(label.get_text(), texts[1]);
    });
}

TEST(LongText, AListBesideALongTextKeepsRoomForItsRows)
{
    // Ten rows must be visible without scrolling, however long the text is; 2000 cannot be, and
    // must get a fair share of the height instead.
    const struct {
        int rows;
        bool all_shown;
    } cases[] = {{10, true}, {2000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows");
        DialogOptions options{.text = build_output(2000), .columns = {"A"}};
        for (int n = 0; n < c.rows; ++n)
            options.rows.push_back("row " + std::to_string(n));
        ListDialog list(options);
        const WhenDialogRuns inspect([&c, &list](Gtk::Dialog& dialog) {
            drain_main_loop();
            ASSERT_NE(shown_view(dialog), nullptr);
            const GdkRectangle area = work_area_of(dialog);
            EXPECT_LE(dialog.get_allocated_height(), area.height);
            Gtk::ScrolledWindow& rows = *list.widgets().scroller;
            const Glib::RefPtr<Gtk::Adjustment> scrolled = rows.get_vadjustment();
            // Upper is the height of all rows and the page size the part on view, so equal values
            // mean that nothing is cut off. In the other case a work area 1080 high must leave the
            // list at least 360.
            if (c.all_shown)
                EXPECT_LE(scrolled->get_upper(), scrolled->get_page_size());  // nothing to scroll to
            else
                EXPECT_GE(rows.get_allocated_height(), area.height / 3);
            dialog.response(Gtk::RESPONSE_CANCEL);
        });
        show_and_run(list.dialog(), options);
        EXPECT_TRUE(inspect.acted());
    }
}

}  // namespace
}  // namespace qor
