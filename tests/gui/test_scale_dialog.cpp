/*
 * Builds slider dialogs without running them and compares their size, range, displayed number and
 * final answer with tables of expected values. build_scale_dialog fills a Gtk::Dialog from
 * DialogOptions and returns the ScaleWidgets that scale_result later reads together with a
 * response code. Two helpers fetch the displayed number and the accepted answer separately, so the
 * key test can compare them after every move. The last test goes through run_dialog instead, where
 * unusable numbers show up as an exit status and a message on stderr.
 */
#include "dialogs/scale_dialog.h"

#include "driver/driver.h"
#include "support/when_dialog_runs.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/scale.h>

#include <cmath>
#include <string>
#include <vector>

namespace qor {
namespace {

using test::find_children;
using test::WhenDialogRuns;

// Its label, slider and buttons are those of every plain dialog (test_window.cpp).
TEST(ScaleDialog, TitleAndOrientation)
{
    Gtk::Dialog dialog;
    const ScaleWidgets widgets = build_scale_dialog(dialog, DialogOptions{});
    ASSERT_NE(widgets.scale, nullptr);
    EXPECT_EQ(dialog.get_title(), "Select a value");
    EXPECT_FALSE(dialog.get_resizable());
    EXPECT_EQ(gtk_orientable_get_orientation(GTK_ORIENTABLE(widgets.scale->gobj())), GTK_ORIENTATION_HORIZONTAL);
}

// A height counts only together with a positive width: height 300 alone gives 350 by -1, and width
// 0 with height 120 gives the same, because zero is treated as no width.
TEST(ScaleDialog, DefaultWidthUnlessAWidthIsGiven)
{
    const struct {
        const char* name;
        DialogOptions options;
        int width;
        // GTK reports -1 for a default dimension that was never set.
        int height;
    } cases[] = {
        {"no size", {}, 350, -1},
        {"height alone", {.height = 300}, 350, -1},
        {"width", {.width = 500}, 500, -1},
        {"both", {.width = 500, .height = 200}, 500, 200},
        {"zero width", {.width = 0, .height = 120}, 350, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gtk::Dialog dialog;
        build_scale_dialog(dialog, c.options);
        int width = 0, height = 0;
        dialog.get_default_size(width, height);
        EXPECT_EQ(std::make_pair(width, height), std::make_pair(c.width, c.height));
    }
}

// The starting value is clamped, so 50 in 0..10 becomes 10 and -4 in 1..10 becomes 1. The step is
// raised to a magnitude of at least 1 with its sign kept, while the page comes from the step as
// given: 0.4 yields step 1 and page 4, -0.4 yields -1 and -4.
TEST(ScaleDialog, RangeIncrementsDigitsAndValueClampedIntoRange)
{
    const struct {
        const char* name;
        DialogOptions options;
        // In the huge case ten times 1e308 would overflow to infinity, so the expected page is the
        // largest finite double.
        double lower, upper, step, page, value;
    } cases[] = {
        {"defaults", {}, 0, 100, 1, 10, 0},
        {"fraction", {.value = 2.7, .min_value = 0, .max_value = 10}, 0, 10, 1, 10, 2.7},
        {"above", {.value = 50, .min_value = 0, .max_value = 10}, 0, 10, 1, 10, 10},
        {"below", {.value = -4, .min_value = 1, .max_value = 10}, 1, 10, 1, 10, 1},
        {"negative range", {.value = -2.7, .min_value = -10, .max_value = -1, .step = 2}, -10, -1, 2, 20, -2.7},
        // The arrow keys move at least one shown unit; the page keys keep ten times --step.
        {"step below one", {.max_value = 10, .step = 0.4}, 0, 10, 1, 4, 0},
        {"step of one half", {.step = 0.5}, 0, 100, 1, 5, 0},
        {"negative step below one", {.step = -0.4}, 0, 100, -1, -4, 0},
        {"step of one and a half", {.step = 1.5}, 0, 100, 1.5, 15, 0},
        {"one point", {.value = 9, .min_value = 3, .max_value = 3}, 3, 3, 1, 10, 3},
        {"beyond int", {.value = 1e12, .min_value = 0, .max_value = 1e12, .step = 1e9}, 0, 1e12, 1e9, 1e10, 1e12},
        {"huge step", {.step = 1e308}, 0, 100, 1e308, 1.7976931348623157e308, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gtk::Dialog dialog;
        const ScaleWidgets widgets = build_scale_dialog(dialog, c.options);
        const Glib::RefPtr<Gtk::Adjustment> adjustment = widgets.scale->get_adjustment();
        EXPECT_EQ(adjustment->get_lower(), c.lower);
        EXPECT_EQ(adjustment->get_upper(), c.upper);
        EXPECT_EQ(adjustment->get_step_increment(), c.step);
        EXPECT_EQ(adjustment->get_page_increment(), c.page);
        // Zero digits affect only what is displayed; the stored value keeps its fraction, as 2.7
        // does here.
        EXPECT_EQ(widgets.scale->get_digits(), 0);
        EXPECT_EQ(widgets.scale->get_value(), c.value);
    }
}

TEST(ScaleDialog, ResultTruncatesTowardZero)
{
    const struct {
        double min, max, value;
        // The answer is a plain whole number: -0.7 gives "0" with no minus sign, and -1e19, which
        // lies below the range of a signed 64-bit integer, is still written out in full.
        const char* answer;
    } cases[] = {
        {0, 10, 2.7, "2"},
        {-10, 10, -2.7, "-2"},
        {-10, 10, -0.7, "0"},
        {0, 10, 10, "10"},
        {0, 1e12, 1e12, "1000000000000"},
        {-1e19, 0, -1e19, "-10000000000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Gtk::Dialog dialog;
        const ScaleWidgets widgets = build_scale_dialog(dialog, DialogOptions{.min_value = c.min, .max_value = c.max});
        // Setting the value after the build leaves the fraction in place, so the truncation seen
        // below happens in scale_result.
        widgets.scale->set_value(c.value);
        EXPECT_EQ(scale_result(widgets, Gtk::RESPONSE_OK), (DialogResult{ExitStatus::Ok, c.answer}));
        EXPECT_EQ(scale_result(widgets, Gtk::RESPONSE_YES), (DialogResult{ExitStatus::Ok, c.answer}));
        // Cancelling, closing the window and timing out carry no answer, even though the slider
        // holds a valid value.
        EXPECT_EQ(scale_result(widgets, Gtk::RESPONSE_CANCEL), DialogResult{ExitStatus::Cancel});
        EXPECT_EQ(scale_result(widgets, Gtk::RESPONSE_DELETE_EVENT), DialogResult{ExitStatus::Cancel});
        EXPECT_EQ(scale_result(widgets, timeout_response), DialogResult{ExitStatus::Timeout});
    }
}

// What the slider shows next to its knob, as the toolkit draws it.
std::string shown_number(Gtk::Scale& scale)
{
    // The layout belongs to the scale and holds the formatted text, so the dialog need not be on
    // screen.
    return scale.get_layout()->get_text().raw();
}

std::string answered_number(const ScaleWidgets& widgets)
{
    // The fallback text turns a missing answer into an ordinary mismatch instead of an exception.
    return scale_result(widgets, Gtk::RESPONSE_OK).answer.value_or("(none)");
}

// A key moves from the number shown, not from the hidden fraction: -0.5 shows 0 and one step right
// gives 1, where adding to -0.5 would give 0.5. The result is then whole: with step 2.5, 0 goes to
// 3 and then 6. At the ends it stays inside the range, so 0.5..10.5 stops at 1 and 10.
TEST(ScaleDialog, TheShownNumberIsTheAnsweredOneAfterEveryKey)
{
    const struct {
        const char* name;
        DialogOptions options;
        std::vector<GtkScrollType> keys;
        std::vector<const char*> shown;  // before the first key, then after each
    } cases[] = {
        {"a fraction below the next number", {.value = 7.9}, {GTK_SCROLL_STEP_RIGHT}, {"7", "8"}},
        {"a fraction, one step down", {.value = 7.9}, {GTK_SCROLL_STEP_LEFT, GTK_SCROLL_STEP_LEFT}, {"7", "6", "5"}},
        {"a negative fraction",
         {.value = -7.9, .min_value = -10},
         {GTK_SCROLL_STEP_RIGHT, GTK_SCROLL_STEP_LEFT, GTK_SCROLL_STEP_LEFT},
         {"-7", "-6", "-7", "-8"}},
        {"either side of zero", {.value = -0.5, .min_value = -10}, {GTK_SCROLL_STEP_RIGHT}, {"0", "1"}},
        {"either side of zero, down", {.value = 0.5, .min_value = -10}, {GTK_SCROLL_STEP_LEFT}, {"0", "-1"}},
        {"a half", {.value = 2.5}, {GTK_SCROLL_STEP_RIGHT}, {"2", "3"}},
        {"a step below one",
         {.value = 2.7, .max_value = 10, .step = 0.4},
         {GTK_SCROLL_STEP_RIGHT, GTK_SCROLL_PAGE_FORWARD, GTK_SCROLL_PAGE_BACKWARD},
         {"2", "3", "7", "3"}},
        {"a step of two and a half", {.step = 2.5}, {GTK_SCROLL_STEP_RIGHT, GTK_SCROLL_STEP_RIGHT}, {"0", "3", "6"}},
        {"a page from a fraction", {.value = 3.9, .step = 0.5}, {GTK_SCROLL_PAGE_FORWARD}, {"3", "8"}},
        {"the ends of a fractional range",
         {.value = 10.5, .min_value = 0.5, .max_value = 10.5},
         {GTK_SCROLL_STEP_RIGHT, GTK_SCROLL_STEP_LEFT, GTK_SCROLL_START, GTK_SCROLL_END},
         {"10", "10", "9", "1", "10"}},
        {"beyond an int",
         {.value = 1e12 + 0.5, .max_value = 2e12, .step = 1e9},
         {GTK_SCROLL_STEP_RIGHT},
         {"1000000000000", "1001000000000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gtk::Dialog dialog;
        const ScaleWidgets widgets = build_scale_dialog(dialog, c.options);
        Gtk::Scale& scale = *widgets.scale;
        // Seeded with the number before any key, so the list ends up one longer than the keys and
        // its size minus one names the key just sent.
        std::vector<std::string> shown{shown_number(scale)};
        EXPECT_EQ(shown.back(), answered_number(widgets));
        for (const GtkScrollType key : c.keys) {
            gboolean handled = FALSE;
            // This is the signal GTK's key bindings emit on a range, so the toolkit's own handler
            // runs without focus or a real key event.
            g_signal_emit_by_name(scale.gobj(), "move-slider", key, &handled);
            shown.push_back(shown_number(scale));
            EXPECT_EQ(shown.back(), answered_number(widgets)) << "after key " << shown.size() - 1;
        }
        EXPECT_EQ(shown, std::vector<std::string>(c.shown.begin(), c.shown.end()));
    }
}

TEST(ScaleDialog, NumbersThatMakeNoSliderAreRefusedBeforeAnythingIsShown)
{
    const struct {
        DialogOptions options;
        const char* message;
    } cases[] = {
        {{.kind = DialogKind::Scale, .max_value = INFINITY}, "QOR-dialogs: --max-value must be a finite number\n"},
        {{.kind = DialogKind::Scale, .value = NAN}, "QOR-dialogs: --value must be a finite number\n"},
        {{.kind = DialogKind::Scale, .min_value = 5, .max_value = 1},
         "QOR-dialogs: --min-value must not be greater than --max-value\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Should a dialog run after all, it is answered with OK so the test ends rather than
        // waits, and acted() reports it.
        const WhenDialogRuns watch([](Gtk::Dialog& dialog) { dialog.response(Gtk::RESPONSE_OK); });
        ::testing::internal::CaptureStderr();
        // Starts as Ok so that the expected Error can only come from run_dialog.
        ExitStatus status = ExitStatus::Ok;
        const std::string out = test::capture_stdout([&] { status = run_dialog(c.options, RunContext{}); });
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(status, ExitStatus::Error);
        EXPECT_EQ(out, "");
        EXPECT_FALSE(watch.acted());
    }
}

}  // namespace
}  // namespace qor
