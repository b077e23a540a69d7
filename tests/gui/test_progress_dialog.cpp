/*
 * Checks the progress dialog from its construction to a complete run fed through standard input.
 * Most tests skip the pipe and hand lines to the ProgressHandles that build_progress_dialog
 * returns, one by one or in slices, and then compare snapshots of what the bar, the label and the
 * buttons show. The dialog must outlive its handles, as they point to its widgets. The last tests
 * start the thread that reads the input, which can still be busy when the dialog is gone, and
 * check that it ends and that its lines reach no later dialog.
 */
#include "progress/progress_dialog.h"

#include "support/progress_feed.h"
#include "support/stdin_pipe.h"
#include "support/threads.h"
#include "support/wait.h"
#include "support/when_dialog_runs.h"

#include <atkmm/object.h>
#include <gdk/gdk.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace qor {
namespace {

using test::buttons_of;

using namespace std::chrono_literals;
using test::drain_main_loop;
using test::find_child;
using test::find_children;
using test::handle_progress_line;
using test::WhenDialogRuns;

using test::run_main_loop_for;

TEST(ProgressDialog, BuildsLabelBarAndButtonsInOrder)
{
    Gtk::Dialog dialog;
    const ProgressHandles handles = build_progress_dialog(dialog, DialogOptions{.text = "Copying <b>files</b>"});
    EXPECT_EQ(dialog.get_title(), "Progress");
    // The dialog follows its content; a user cannot drag it larger.
    EXPECT_FALSE(dialog.get_resizable());
    int width = 0, height = 0;
    dialog.get_default_size(width, height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(400, -1));

    Gtk::Box& content = *dialog.get_content_area();
    const std::vector<Gtk::Widget*> children = content.get_children();
    ASSERT_GE(children.size(), 3u);  // the label, the bar, then the action area
    // Compares pointers: the handles must lead to the very widgets in the box, in this order.
    EXPECT_EQ(children[0], handles.label);
    EXPECT_EQ(children[1], handles.bar);
    ASSERT_NE(handles.label, nullptr);
    EXPECT_EQ(handles.label->get_text(), "Copying files");
    EXPECT_TRUE(handles.label->get_use_markup());

    // The buttons, and which is the default, are those of every plain dialog (test_window.cpp).
    EXPECT_TRUE(handles.cancel_button->get_sensitive());
    // OK stays unusable until the input reaches 100 or ends.
    EXPECT_FALSE(handles.ok_button->get_sensitive());
    EXPECT_DOUBLE_EQ(handles.bar->get_fraction(), 0.0);
    EXPECT_TRUE(handles.bar->get_show_text());
    EXPECT_EQ(handles.bar->get_text(), "0%");
}

TEST(ProgressDialog, OptionsShapeTheDialog)
{
    // In the button lists -6 is the toolkit's Cancel response and -5 its OK. A height given alone
    // changes nothing, so it stays -1 beside the usual width of 400. Percentages are held between
    // 0 and 100: 150 gives "100%" and 1.0, and -3 gives "0%" and 0.0.
    const struct {
        const char* name;
        DialogOptions options;
        int width, height;
        std::vector<std::pair<Glib::ustring, int>> buttons;
        const char* bar_text;
        double fraction;
    } cases[] = {
        {"height alone", {.height = 300}, 400, -1, {{"_Cancel", -6}, {"_OK", -5}}, "0%", 0.0},
        {"width", {.width = 300}, 300, -1, {{"_Cancel", -6}, {"_OK", -5}}, "0%", 0.0},
        {"no cancel, own label", {.ok_label = "_Done", .no_cancel = true}, 400, -1, {{"_Done", -5}}, "0%", 0.0},
        {"own cancel label", {.cancel_label = "_Stop"}, 400, -1, {{"_Stop", -6}, {"_OK", -5}}, "0%", 0.0},
        {"start percentage", {.percentage = 42}, 400, -1, {{"_Cancel", -6}, {"_OK", -5}}, "42%", 0.42},
        {"above 100", {.percentage = 150}, 400, -1, {{"_Cancel", -6}, {"_OK", -5}}, "100%", 1.0},
        {"negative", {.percentage = -3}, 400, -1, {{"_Cancel", -6}, {"_OK", -5}}, "0%", 0.0},
        {"pulsate ignores it", {.percentage = 42, .pulsate = true}, 400, -1, {{"_Cancel", -6}, {"_OK", -5}}, "", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gtk::Dialog dialog;
        const ProgressHandles handles = build_progress_dialog(dialog, c.options);
        int width = 0, height = 0;
        dialog.get_default_size(width, height);
        EXPECT_EQ(std::make_pair(width, height), std::make_pair(c.width, c.height));
        EXPECT_EQ(buttons_of(dialog), c.buttons);
        EXPECT_EQ(handles.cancel_button == nullptr, c.options.no_cancel);
        // None of the cases has a text, and without one no label is built.
        EXPECT_EQ(handles.label, nullptr);
        EXPECT_EQ(handles.bar->get_text(), c.bar_text);
        EXPECT_EQ(handles.bar->get_show_text(), !c.options.pulsate);
        EXPECT_DOUBLE_EQ(handles.bar->get_fraction(), c.fraction);
        EXPECT_FALSE(handles.ok_button->get_sensitive());  // a start value never finishes the dialog
        // The timer runs exactly when the bar pulsates; no other case may start one.
        EXPECT_EQ(handles.pulse_timer.connected(), c.options.pulsate);
    }
}

// A snapshot of what a dialog shows after its input. The tables fill it by position and may stop
// early, so {0.5, "50%", "start", true} also expects a dialog that is not finished and gave no OK
// response. The order of the members is therefore part of each expected value.
struct Seen {
    double fraction = 0;
    Glib::ustring bar_text{};
    Glib::ustring label_text{};  // as shown, markup taken out
    bool label_markup = false;
    bool finished = false;  // OK usable and the default, Cancel not
    // A count rather than a flag, because closing by itself must happen once even when 100 is
    // followed by another 100 and the end of input.
    int ok_responses = 0;
    // Compares the fraction exactly, so an expected 0.35 must be the very double that the bar
    // returns for 35.
    bool operator==(const Seen&) const = default;
};

// The test library finds this by the type of its argument, so it has to stay in the namespace of
// Seen; a failed comparison then prints the values instead of raw bytes.
void PrintTo(const Seen& seen, std::ostream* out)
{
    *out << "{" << seen.fraction << ", \"" << seen.bar_text << "\", \"" << seen.label_text << "\", markup "
         << seen.label_markup << ", finished " << seen.finished << ", OK responses " << seen.ok_responses << "}";
}

// Feeds the lines (a null entry is the end of input) to the consumer of a freshly built dialog.
Seen after_lines(DialogOptions options, const std::vector<const char*>& lines)
{
    Gtk::Dialog dialog;
    ProgressHandles handles = build_progress_dialog(dialog, options);
    int ok_responses = 0;
    // The comparison adds 1 for an OK response and 0 for any other.
    dialog.signal_response().connect([&](int response) { ok_responses += response == Gtk::RESPONSE_OK; });
    for (const char* line : lines) {
        if (line == nullptr) {
            handle_progress_line(handles, nullptr);
        } else {
            const std::string text(line);
            // The consumer takes a pointer so that null can stand for the end of input. An empty
            // line is a string of length zero and not the same thing.
            handle_progress_line(handles, &text);
        }
    }
    // The pulse is stopped before the dialog goes at the end of this function.
    handles.pulse_timer.disconnect();
    Seen seen;
    seen.fraction = handles.bar->get_fraction();
    seen.bar_text = handles.bar->get_text();
    if (handles.label != nullptr) {
        seen.label_text = handles.label->get_text();
        seen.label_markup = handles.label->get_use_markup();
    }
    // A dialog built without a Cancel button has none that could still be pressed, so it counts as
    // switched off.
    const bool cancel_off = handles.cancel_button == nullptr || !handles.cancel_button->get_sensitive();
    // Finishing has to do all three: make OK usable, make it the default and take Cancel away.
    seen.finished = handles.ok_button->get_sensitive() && handles.ok_button->has_default() && cancel_off;
    seen.ok_responses = ok_responses;
    return seen;
}

TEST(ProgressDialog, InputLinesActOnBarAndLabel)
{
    const DialogOptions text{.text = "start"};
    const char* const end = nullptr;
    // Only a line of plain digits, with blanks or a CR allowed after it, moves the bar; "+50", "
    // 50" and "50%" leave it alone. Larger numbers stop at 100, even one too big for an int.
    // Finishing is final: after "100" and "30" the bar shows 30% but the dialog stays finished.
    // With auto close there is one OK response instead, and the buttons stay as they were.
    const struct {
        const char* name;
        DialogOptions options;
        // In a label line the blanks right after the hash are skipped, but a tab is kept. Markup
        // that does not parse, such as "a < b", is shown as text, and the byte \xe9 becomes the
        // replacement character, three bytes in UTF-8.
        std::vector<const char*> lines;
        Seen seen;
    } cases[] = {
        {"digits", text, {"50"}, {0.5, "50%", "start", true}},
        {"several", text, {"10", "20", "35"}, {0.35, "35%", "start", true}},
        {"leading zeros reach 100", text, {"0100"}, {1.0, "100%", "start", true, true}},
        {"above 100", text, {"150"}, {1.0, "100%", "start", true, true}},
        {"too big for an int", text, {"99999999999999999999999"}, {1.0, "100%", "start", true, true}},
        {"zero", text, {"40", "0"}, {0.0, "0%", "start", true}},
        {"signs, blanks, decimals, units",
         text,
         {"+50", " 50", "50%", "50.5", "-5", "5 0", "x", ""},
         {0, "0%", "start", true}},
        {"trailing blanks and CR", text, {"50  \r"}, {0.5, "50%", "start", true}},
        {"only blanks", text, {"  \r \r"}, {0, "0%", "start", true}},
        {"100 then 30 stays finished", text, {"100", "30"}, {0.3, "30%", "start", true, true}},
        {"end of input at 30", text, {"30", end}, {0.3, "30%", "start", true, true}},
        {"finish repeated", text, {"100", "100", end}, {1.0, "100%", "start", true, true}},
        {"hash alone empties", text, {"#"}, {0, "0%", "", true}},
        {"label", text, {"# Copying files"}, {0, "0%", "Copying files", true}},
        {"label without blank", text, {"#Copying"}, {0, "0%", "Copying", true}},
        {"only blanks skipped", text, {"#  \tTab"}, {0, "0%", "\tTab", true}},
        {"label trailing CR", text, {"# Copying  \r"}, {0, "0%", "Copying", true}},
        {"markup", text, {"# <b>Done</b>"}, {0, "0%", "Done", true}},
        {"invalid markup is text", text, {"# a < b"}, {0, "0%", "a < b", false}},
        {"no markup", {.text = "start", .no_markup = true}, {"# <b>Done</b>"}, {0, "0%", "<b>Done</b>", false}},
        {"escapes", text, {"# two\\nlines \\\\n"}, {0, "0%", "two\nlines \\n", true}},
        {"not UTF-8", text, {"# caf\xe9"}, {0, "0%", "caf\xef\xbf\xbd", true}},
        {"no --text: labels change nothing", {}, {"# x", "20"}, {0.2, "20%", "", false}},
        {"pulsate ignores digits", {.text = "start", .pulsate = true}, {"50", "100"}, {0, "", "start", true}},
        {"pulsate ends with the input", {.text = "start", .pulsate = true}, {"100", end}, {0, "", "start", true, true}},
        {"auto close at 100",
         {.text = "start", .auto_close = true},
         {"100", "100", end},
         {1.0, "100%", "start", true, false, 1}},
        {"auto close at end",
         {.text = "start", .auto_close = true},
         {"30", end},
         {0.3, "30%", "start", true, false, 1}},
        {"no cancel", {.text = "start", .no_cancel = true}, {"100"}, {1.0, "100%", "start", true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a dialog of its own, so a finished state cannot leak into the next one.
        EXPECT_EQ(after_lines(c.options, c.lines), c.seen);
    }
}

// What a frame of the dialog shows, to a person and to a screen reader.
struct Frame {
    Seen seen{};
    Glib::ustring bar_name{};  // the bar's accessible name
    // Whether the pulse timer is still connected, which the bar's fraction and text would not
    // show.
    bool pulsing = false;
    bool operator==(const Frame&) const = default;
};

void PrintTo(const Frame& frame, std::ostream* out)
{
    // Prints the nested part through its own function, so both kinds of failure read alike.
    PrintTo(frame.seen, out);
    *out << " named \"" << frame.bar_name << "\", pulsing " << frame.pulsing;
}

// A dialog fed through one of the two paths, counting the OK responses it gives.
struct Fed {
    // Members are set up in the order of their declaration: the dialog has to stand before the
    // handles, because this initializer builds into it.
    explicit Fed(const DialogOptions& options) : handles(build_progress_dialog(dialog, options))
    {
        // The handler keeps this pointer, so a Fed must stay at one address for as long as the
        // dialog can respond.
        dialog.signal_response().connect([this](int response) { ok_responses += response == Gtk::RESPONSE_OK; });
    }
    // The body runs before the members are destroyed, so the timer stops while the bar still
    // exists.
    ~Fed() { handles.pulse_timer.disconnect(); }

    // Reads the widgets without changing them, so it can be called between any two slices and
    // again at the end.
    Frame frame() const
    {
        Frame frame;
        frame.seen.fraction = handles.bar->get_fraction();
        frame.seen.bar_text = handles.bar->get_text();
        if (handles.label != nullptr) {
            frame.seen.label_text = handles.label->get_text();
            frame.seen.label_markup = handles.label->get_use_markup();
        }
        const bool cancel_off = handles.cancel_button == nullptr || !handles.cancel_button->get_sensitive();
        frame.seen.finished = handles.ok_button->get_sensitive() && handles.ok_button->has_default() && cancel_off;
        frame.seen.ok_responses = ok_responses;
        // The accessible name is what a screen reader reads out for the bar; it is compared too,
        // as it could go stale while the visible text is right.
        frame.bar_name = handles.bar->get_accessible()->get_name();
        frame.pulsing = handles.pulse_timer.connected();
        return frame;
    }

    Gtk::Dialog dialog;
    ProgressHandles handles;
    int ok_responses = 0;
};

// Cut points that split n lines into slices: everything at once, every pair and triple, and every single cut.
std::vector<std::vector<std::size_t>> slicings(std::size_t n)
{
    // A slicing is a list of end positions. For n = 5 the result is {5}, {2, 4, 5}, {3, 5} and
    // then {1, 5}, {2, 5}, {3, 5} and {4, 5}; a repeated one does no harm.
    std::vector<std::vector<std::size_t>> all{{n}};
    for (const std::size_t size : {std::size_t{2}, std::size_t{3}}) {
        std::vector<std::size_t> cuts;
        for (std::size_t at = size; at < n; at += size)
            cuts.push_back(at);
        // The last cut is n, so a slicing takes in all lines. The loop stops below n, which keeps
        // n from appearing twice.
        cuts.push_back(n);
        all.push_back(cuts);
    }
    for (std::size_t at = 1; at < n; ++at)
        all.push_back({at, n});
    return all;
}

// The widgets are touched once per slice, yet every frame between two slices shows what applying each
// line on its own shows at that line, and the run ends the same way.
TEST(ProgressDialog, SlicedLinesShowWhatLineByLineShows)
{
    const char* const end = nullptr;
    const DialogOptions text{.text = "start"};
    // Each case puts something that must take effect at its own line, such as a finish, a close or
    // a label, where some slicing has it in the middle. In the first, "100" is followed by "30":
    // the bar has to end at 30% and the dialog still be finished.
    const struct {
        const char* name;
        DialogOptions options;
        std::vector<const char*> lines;
    } cases[] = {
        {"finish in the middle of a slice", text, {"10", "# a", "100", "30", "# b", "20"}},
        {"auto close in the middle of a slice",
         {.text = "start", .auto_close = true},
         {"10", "# a", "100", "30", "# b", end}},
        {"auto close at the end of input", {.text = "start", .auto_close = true}, {"30", "# z", "40", end}},
        {"labels after finishing", text, {"100", "# after", "# <b>bold</b>", "20", end}},
        {"finishing again and again", text, {"100", "40", "150", "# l", "0", "0100", end}},
        {"pulsate with 100", {.text = "start", .pulsate = true}, {"50", "100", "# x", "20", end}},
        {"markup and invalid markup", text, {"# <b>x</b>", "# a < b", "# <i>y</i>", "# plain", "# <b>"}},
        {"no markup", {.text = "start", .no_markup = true}, {"# <b>x</b>", "30", "# y"}},
        {"escapes and bytes that are not UTF-8", text, {"# a\\nb", "# caf\xe9", "# \\t"}},
        {"ignored lines in between", text, {"50", " 60", "+70", "#", "5%", "  \r", "7"}},
        {"without --text labels change nothing", {}, {"# x", "40", "# y", "100", "# z"}},
        {"no cancel", {.text = "start", .no_cancel = true}, {"# a", "100", "# b"}},
    };
    for (const auto& c : cases) {
        for (const std::vector<std::size_t>& cuts : slicings(c.lines.size())) {
            std::string cut_text;
            for (const std::size_t cut : cuts)
                cut_text += " " + std::to_string(cut);
            SCOPED_TRACE(std::string(c.name) + ", slices ending after lines" + cut_text);
            Fed line_by_line(c.options);
            // Two dialogs from the same options: one touches its widgets at each line, the other
            // once a slice.
            Fed sliced(c.options);
            std::size_t next = 0;
            for (const std::size_t cut : cuts) {
                bool input_ended = false;
                for (; next < cut; ++next) {
                    const char* line = c.lines[next];
                    // A std::string must not be made from null, so the end of input becomes an
                    // empty string here; the pointer passed next still tells the two apart.
                    const std::string text_of_line = line == nullptr ? "" : line;
                    handle_progress_line(line_by_line.handles, line == nullptr ? nullptr : &text_of_line);
                    if (line == nullptr) {
                        sliced.handles.end_of_input();
                        input_ended = true;
                    } else {
                        sliced.handles.take_line(text_of_line);
                    }
                }
                // The end of input completes its slice by itself, so end_slice is called for the
                // other slices alone.
                if (!input_ended)
                    sliced.handles.end_slice();
                // Both dialogs have had the same lines here, and the cut is the number of the last
                // one, counted from 1.
                EXPECT_EQ(sliced.frame(), line_by_line.frame()) << "after line " << cut;
            }
        }
    }
}

std::string repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    // The final size is known, for example 5 * 40000 = 200000 bytes, so the string grows once.
    text.reserve(piece.size() * times);
    for (std::size_t n = 0; n < times; ++n)
        text += piece;
    return text;
}

// A label line of more than any screen shows: the label shows its start, with its markup, and a screen reader
// gets all of it.
TEST(ProgressDialog, ALabelLineLongerThanAnyScreenShowsItsStart)
{
    // The limits are 131072 bytes for the whole label and 16384 for one paragraph. The
    // single-paragraph cases have about 200000 characters and meet the second limit. The 60000
    // short lines make 300000 characters with no long paragraph, so they meet the first.
    const std::size_t most_bytes = std::size_t{128} << 10;
    const std::size_t most_in_a_paragraph = std::size_t{16} << 10;
    const struct {
        const char* name;
        bool no_markup;
        std::string text;     // of the line, after "# "
        Glib::ustring whole;  // as a screen reader gets it
        bool markup;          // the label shows it as markup (text without tags parses as markup too)
        Glib::ustring shown;  // the start of what the label shows
        std::size_t length;   // in characters
    } cases[] = {
        {"one word", false, std::string(200000, 'W'), Glib::ustring(200000, 'W'), true, "WWW", most_in_a_paragraph},
        {"words in bold", false, "<b>" + repeated("word ", 40000) + "</b>", repeated("word ", 40000), true, "word word",
         most_in_a_paragraph},
        {"tags as text", true, "<b>" + repeated("word ", 40000) + "</b>", "<b>" + repeated("word ", 40000) + "</b>",
         false, "<b>word", most_in_a_paragraph},
        {"lines", false, repeated("line\\n", 60000), repeated("line\n", 60000), true, "line\nline\n", most_bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fed fed(DialogOptions{.text = "start", .no_markup = c.no_markup});
        // The temporary string lives until the end of this statement, which covers the call; the
        // consumer must not keep the pointer.
        handle_progress_line(fed.handles, std::make_unique<std::string>("# " + c.text).get());
        const Glib::ustring shown = fed.handles.label->get_text();
        EXPECT_EQ(fed.handles.label->get_use_markup(), c.markup);
        EXPECT_EQ(shown.substr(0, c.shown.size()), c.shown);
        // Both bounds count characters, which equal bytes here as the texts are ASCII. The text
        // may end early by less than 8: whole words of five characters fit 3276 times into 16384
        // and make 16380, which is above 16376.
        EXPECT_LE(shown.size(), c.length);
        EXPECT_GT(shown.size(), c.length - 8);  // up to the last whole character, word or line
        // The visible start is not all there is: the names of both the bar and the label carry the
        // complete text, without tags where they are markup.
        EXPECT_EQ(fed.handles.bar->get_accessible()->get_name(), c.whole);
        EXPECT_EQ(fed.handles.label->get_accessible()->get_name(), c.whole);
        // A short line after it is shown whole, by the label and to a screen reader alike.
        handle_progress_line(fed.handles, std::make_unique<std::string>("# done").get());
        EXPECT_EQ(fed.handles.label->get_text(), "done");
        EXPECT_EQ(fed.handles.label->get_accessible()->get_name(), "done");
    }
}

TEST(ProgressDialog, AFailureToTakeTheInputEndsTheRunAndNothingCountsAfterIt)
{
    Fed fed(DialogOptions{.text = "start"});
    // Counts responses of any kind, while Fed counts OK alone; a failure must end the run with
    // exactly one.
    int responses = 0;
    fed.dialog.signal_response().connect([&](int) { ++responses; });
    // This line is taken in, but its slice is not ended before the failure comes.
    fed.handles.take_line("40");
    fed.handles.input_failed(std::make_exception_ptr(std::bad_alloc()));
    EXPECT_EQ(responses, 1);
    // The exception is kept in the handles, so the failure can still be told from an ordinary
    // ending.
    EXPECT_TRUE(static_cast<bool>(fed.handles.failure));
    // Taken after the failure, so it holds the state that the calls below must leave alone: a
    // number that would finish, the end of input and a second failure.
    const Frame before = fed.frame();
    fed.handles.take_line("100");
    fed.handles.end_of_input();
    fed.handles.input_failed(std::make_exception_ptr(std::bad_alloc()));
    EXPECT_EQ(fed.frame(), before);
    EXPECT_EQ(responses, 1);
}

// Counts the frames that the dialog's frame clock runs; a stopped animation runs none.
struct FrameCounter {
    // The widget has to be realized, because the clock comes from its window. The plus sign turns
    // the lambda into a plain function pointer, which G_CALLBACK needs, and the counter is reached
    // through the data pointer.
    explicit FrameCounter(Gtk::Widget& widget)
        : clock(gdk_window_get_frame_clock(widget.get_window()->gobj())),
          handler(g_signal_connect(clock, "update",
                                   G_CALLBACK(+[](GdkFrameClock*, gpointer count) { ++*static_cast<int*>(count); }),
                                   &frames))
    {
    }
    // The clock can go on after this object, so the handler is removed before its counter is gone.
    ~FrameCounter() { g_signal_handler_disconnect(clock, handler); }
    // The handler holds the address of this object's counter; a copy would disconnect the same
    // handler a second time.
    FrameCounter(const FrameCounter&) = delete;
    FrameCounter& operator=(const FrameCounter&) = delete;

    // Declared before the handler so that it is already 0 when the signal is connected; the clock,
    // too, has to come before the handler that uses it.
    int frames = 0;
    GdkFrameClock* clock;
    gulong handler;
};

TEST(ProgressDialog, FinishingStopsThePulseAnimationForGood)
{
    Gtk::Dialog dialog;
    ProgressHandles handles = build_progress_dialog(dialog, DialogOptions{.text = "working", .pulsate = true});
    dialog.show_all();
    dialog.present();
    // Made after the dialog is shown, since there is no window to take the clock from before that.
    FrameCounter counter(dialog);
    // Proves that the pulse does drive frames; otherwise the zero expected below would say
    // nothing.
    EXPECT_TRUE(test::wait_until([&counter] { return counter.frames > 5; }));
    const int while_pulsing = counter.frames;
    handle_progress_line(handles, nullptr);
    EXPECT_FALSE(handles.pulse_timer.connected());
    run_main_loop_for(500ms);  // the buttons' own state transitions play out
    // Counting starts again once the other animations are over. A pulse still running would add
    // about 42 frames in 700 ms at 60 Hz.
    counter.frames = 0;
    run_main_loop_for(700ms);
    EXPECT_GT(while_pulsing, 5);
    EXPECT_EQ(counter.frames, 0);
    EXPECT_EQ(handles.bar->get_show_text(), false);  // still the pulse look, not a percentage
    EXPECT_TRUE(handles.ok_button->get_sensitive());
    dialog.hide();
}

TEST(ProgressDialog, ResultOfEachEnding)
{
    EXPECT_EQ(progress_result(Gtk::RESPONSE_OK), DialogResult{ExitStatus::Ok});
    EXPECT_EQ(progress_result(timeout_response), DialogResult{ExitStatus::Timeout});
    // Whatever is neither OK nor the timeout counts as declined, even Yes and 0. The int{} around
    // the names gives the list one type, which the loop needs.
    for (const int declined : {int{Gtk::RESPONSE_CANCEL}, int{Gtk::RESPONSE_DELETE_EVENT}, int{Gtk::RESPONSE_YES},
                               int{Gtk::RESPONSE_NONE}, 0})
        EXPECT_EQ(progress_result(declined), DialogResult{ExitStatus::Cancel}) << declined;
}

// Acts on the shown dialog once its OK button has become usable.
void when_finished(Gtk::Dialog& dialog, std::function<void(Gtk::Dialog&)> action)
{
    // Looks every 10 ms until OK is usable, then acts once; returning false removes the timer. The
    // dialog is held by reference and must still exist at each look, while the action is copied
    // because the caller's own may be gone by then.
    Glib::signal_timeout().connect(
        [&dialog, action] {
            for (Gtk::Button* button : find_children<Gtk::Button>(dialog)) {
                // Finds the button by its response, so a label of one's own, such as "_Done",
                // would not matter.
                if (dialog.get_response_for_widget(*button) == Gtk::RESPONSE_OK && button->get_sensitive()) {
                    action(dialog);
                    return false;
                }
            }
            return true;
        },
        10);
}

TEST(ProgressDialog, RunFedThroughStandardInput)
{
    // The actions cover the ways a run ends: the default button after finishing, closing by
    // itself, closing the window, and Cancel, which is the first button found. Closing the window
    // gives Cancel even when the dialog has no such button.
    const struct {
        const char* name;
        DialogOptions options;
        std::string input;
        std::function<void(Gtk::Dialog&)> action;
        ExitStatus status;
    } cases[] = {
        {"OK once finished",
         {.text = "x"},
         "30\n# half\n60\n",
         [](Gtk::Dialog& d) { when_finished(d, [](Gtk::Dialog& f) { f.activate_default(); }); },
         ExitStatus::Ok},
        {"auto close", {.auto_close = true}, "30\n100\n", [](Gtk::Dialog&) {}, ExitStatus::Ok},
        {"auto close, empty input", {.auto_close = true}, "", [](Gtk::Dialog&) {}, ExitStatus::Ok},
        {"closed",
         {.no_cancel = true},
         "30\n",
         [](Gtk::Dialog& d) { d.response(Gtk::RESPONSE_DELETE_EVENT); },
         ExitStatus::Cancel},
        {"cancel button",
         {},
         "30\n",
         [](Gtk::Dialog& d) { find_children<Gtk::Button>(d).front()->clicked(); },
         ExitStatus::Cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::StdinPipe input;
        input.write(c.input);
        // The end of input finishes a dialog, so the pipe is closed just where the case depends on
        // it. "OK once finished" stops at 60 and becomes usable through the end alone; the other
        // two keep waiting for input until their action ends the run.
        if (c.options.auto_close || c.name == std::string("OK once finished"))
            input.close_input();
        const WhenDialogRuns act(c.action);
        // Starts with a status that no case expects, so a run that did not set it would fail the
        // comparison.
        ExitStatus status = ExitStatus::Error;
        const std::string out = test::capture_stdout([&] { status = run_progress_dialog(c.options, 0); });
        EXPECT_EQ(status, c.status);
        // A progress dialog reports through its exit status and prints nothing.
        EXPECT_EQ(out, "");
    }
}

int reader_threads()
{
    int count = 0;
    // Counts by thread name over the whole process, so readers left by earlier runs are seen as
    // well.
    for (const std::string& tid : test::thread_ids())
        count += test::thread_name(tid) == "qor-stdin";
    return count;
}

// The reader outlives the dialog: whatever it is doing when the run ends (queuing a flood, or waiting in
// read for input that comes later), it must not reach freed memory, nor may its lines reach a later dialog.
TEST(ProgressDialog, TheReaderOutlivesTheDialogSafely)
{
    {
        test::StdinPipe input;
        // A write to a full pipe then returns at once instead of blocking, which lets the writer
        // notice the end of the flood and be joined.
        fcntl(input.write_end(), F_SETFL, O_NONBLOCK);
        // Read by the writer and set by the test's own thread, hence atomic.
        std::atomic<bool> flooding{true};
        std::thread writer([&] {
            std::string block;
            // The numbers run from 0 to 99, below the 100 that finishes a dialog. Each is followed
            // by a label line, so the label soon changes from "x".
            for (int i = 0; i < 5000; ++i)
                block += std::to_string(i % 100) + "\n# line " + std::to_string(i) + "\n";
            while (flooding) {
                if (write(input.write_end(), block.data(), block.size()) < 0) {
                    pollfd fd{input.write_end(), POLLOUT, 0};
                    // Waits up to 10 ms for room in the pipe, which spares the processor and still
                    // checks the flag often.
                    poll(&fd, 1, 10);
                }
            }
        });
        // Cancelled once the flood has reached the label.
        const WhenDialogRuns cancel_mid_flood([](Gtk::Dialog& dialog) {
            Glib::signal_timeout().connect(
                [&dialog] {
                    // The label keeps its first text until a line has been applied, so any other
                    // text shows that the flood has arrived.
                    if (find_child<Gtk::Label>(*dialog.get_content_area())->get_text() == "x")
                        return true;
                    dialog.response(Gtk::RESPONSE_CANCEL);
                    return false;
                },
                10);
        });
        EXPECT_EQ(run_progress_dialog(DialogOptions{.text = "x"}, 0), ExitStatus::Cancel);
        // The flood goes on after the dialog: the reader keeps taking it, finds the channel closed and ends.
        EXPECT_TRUE(
            test::wait_until([] { return reader_threads() == 0; }, test::wait_limit, test::WhileWaiting::Sleep));
        // Set after the reader has ended and not before: the flood has to outlast the dialog for
        // the reader to meet the closed channel.
        flooding = false;
        // A thread that is still joinable must not be destroyed, and this one writes to the pipe,
        // so it ends before the pipe goes.
        writer.join();
    }
    {
        test::StdinPipe input;
        // Responds as soon as the dialog runs, before any input has been written.
        const WhenDialogRuns close_at_once([](Gtk::Dialog& dialog) { dialog.response(Gtk::RESPONSE_DELETE_EVENT); });
        EXPECT_EQ(run_progress_dialog(DialogOptions{.text = "x"}, 0), ExitStatus::Cancel);
        // The reader was waiting in read; now input arrives for a dialog that is gone.
        input.write("50\n# late\n");
        // With the write end closed, the reader gets the end of input after the late lines and
        // does not wait for more.
        input.close_input();
        EXPECT_TRUE(
            test::wait_until([] { return reader_threads() == 0; }, test::wait_limit, test::WhileWaiting::Sleep));
    }
    EXPECT_EQ(reader_threads(), 0);  // both readers have ended
    // A later dialog gets its own lines only.
    test::StdinPipe input;
    input.write("# mine\n20\n");
    input.close_input();
    Glib::ustring label;
    const WhenDialogRuns read_label([&label](Gtk::Dialog& dialog) {
        // OK becomes usable at the end of input, which comes after both lines, so the label has
        // its final text when it is read.
        when_finished(dialog, [&label](Gtk::Dialog& d) {
            label = find_child<Gtk::Label>(*d.get_content_area())->get_text();
            d.response(Gtk::RESPONSE_OK);
        });
    });
    EXPECT_EQ(run_progress_dialog(DialogOptions{.text = "x"}, 0), ExitStatus::Ok);
    // A line left over from the flood or the late input would show here in place of "mine".
    EXPECT_EQ(label, "mine");
    // Runs what is still queued, so that a late callback would act within this test and not in the
    // next.
    drain_main_loop();
}

}  // namespace
}  // namespace qor
