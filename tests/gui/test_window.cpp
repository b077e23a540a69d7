#include "dialogs/window.h"

#include "dialogs/answer.h"
#include "dialogs/entry_dialog.h"
#include "dialogs/file_selection_dialog.h"
#include "dialogs/list_dialog.h"
#include "dialogs/message_dialog.h"
#include "dialogs/scale_dialog.h"
#include "progress/progress_dialog.h"
#include "support/scratch_dir.h"
#include "support/stdin_pipe.h"
#include "support/when_dialog_runs.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrolledwindow.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace qor {
namespace {

TEST(SetupWindow, TitleAndSizeRules)
{
    const struct {
        DialogOptions options;
        const char* title;
        int width, height;
    } cases[] = {
        {DialogOptions{}, "Select a value", -1, -1},
        {DialogOptions{.title = ""}, "Select a value", -1, -1},
        {DialogOptions{.title = "a\\nb"}, "a\\nb", -1, -1},
        {DialogOptions{.width = 300}, "Select a value", 300, -1},
        {DialogOptions{.height = 200}, "Select a value", -1, 200},
        {DialogOptions{.width = 0, .height = -5}, "Select a value", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Gtk::Dialog dialog;
        setup_window(dialog, c.options, DefaultTitle::SelectValue);
        EXPECT_EQ(dialog.get_title(), c.title);
        int width = 0, height = 0;
        dialog.get_default_size(width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(dialog.property_window_position().get_value(), Gtk::WIN_POS_CENTER);
    }
}

// The four dialogs on a plain dialog share their look: the same spacing and border of the content area, the --text
// label on top (with escapes and markup, as every label takes them) and their own widget below it, then Cancel
// and OK. OK is the default, but in the progress dialog, whose OK is usable only once the job is done.
TEST(PlainDialogs, FrameLabelAndButtons)
{
    DialogOptions list_options{.text = "Pick", .columns = {"A"}, .rows = {"a"}};
    ListDialog list(list_options);
    Gtk::Dialog entry, scale, progress;
    const struct {
        const char* name;
        Gtk::Dialog& dialog;
        Gtk::Widget* own;  // the dialog's own widget, right below the label
        const char* label;
        bool ok_is_default;
    } cases[] = {
        {"entry", entry, build_entry_dialog(entry, DialogOptions{.text = "Name:\\nfull"}).entry, "Name:\nfull", true},
        {"scale", scale, build_scale_dialog(scale, DialogOptions{.text = "<b>Volume</b>"}).scale, "Volume", true},
        {"progress", progress, build_progress_dialog(progress, DialogOptions{.text = "Pick"}).bar, "Pick", false},
        {"list", list.dialog(), list.widgets().scroller, "Pick", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.own, nullptr);
        Gtk::Box& content = *c.dialog.get_content_area();
        EXPECT_EQ(content.get_spacing(), 12);
        EXPECT_EQ(content.get_border_width(), 12u);
        std::vector<Gtk::Widget*> shown;
        for (Gtk::Widget* child : content.get_children())
            if (child != c.dialog.get_action_area() && !c.dialog.get_action_area()->is_ancestor(*child))
                shown.push_back(child);  // the buttons' own box lives in the content area as well
        ASSERT_EQ(shown.size(), 2u);
        auto* label = dynamic_cast<Gtk::Label*>(shown[0]);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->get_text(), c.label);
        EXPECT_EQ(shown[1], c.own);

        EXPECT_EQ(test::buttons_of(c.dialog),
                  (test::Buttons{{"_Cancel", Gtk::RESPONSE_CANCEL}, {"_OK", Gtk::RESPONSE_OK}}));
        for (Gtk::Button* button : test::find_children<Gtk::Button>(c.dialog))
            EXPECT_EQ(button->has_default(),
                      c.ok_is_default && c.dialog.get_response_for_widget(*button) == Gtk::RESPONSE_OK)
                << button->get_label();
    }
}

// Every runner, ended every way it can end: only acceptance prints an answer, and each ending has its status.
TEST(Runners, OnlyAcceptancePrintsAnAnswer)
{
    const test::ScratchDir folder;
    const std::string file = folder.write("file.txt", "x");
    const test::StdinPipe input;  // the progress dialog reads it; nothing arrives before the run ends
    const DialogOptions list_options{.columns = {"P", "I"}, .checklist = true, .rows = {"TRUE", "a"}};
    const struct {
        const char* name;
        std::function<ExitStatus()> run;
        int accept;          // the response that accepts
        const char* answer;  // what acceptance prints; null where acceptance is tested with the dialog
        int decline;         // the response of the declining button
    } runners[] = {
        {"question", [] { return run_message_dialog({.kind = DialogKind::Question, .text = "x"}); }, Gtk::RESPONSE_YES,
         "", Gtk::RESPONSE_NO},
        {"info", [] { return run_message_dialog({.kind = DialogKind::Info, .text = "x"}); }, Gtk::RESPONSE_OK, "",
         Gtk::RESPONSE_CANCEL},
        {"warning", [] { return run_message_dialog({.kind = DialogKind::Warning}); }, Gtk::RESPONSE_OK, "",
         Gtk::RESPONSE_CANCEL},
        {"error", [] { return run_message_dialog({.kind = DialogKind::Error}); }, Gtk::RESPONSE_OK, "",
         Gtk::RESPONSE_CANCEL},
        {"entry", [] { return run_entry_dialog({.entry_text = "kept"}); }, Gtk::RESPONSE_OK, "kept\n",
         Gtk::RESPONSE_CANCEL},
        {"scale", [] { return run_scale_dialog({.value = 2.7, .min_value = 0, .max_value = 10}); }, Gtk::RESPONSE_OK,
         "2\n", Gtk::RESPONSE_CANCEL},
        {"check list", [&] { return run_list_dialog(list_options); }, Gtk::RESPONSE_OK, "a\n", Gtk::RESPONSE_CANCEL},
        {"file selection", [&] { return run_file_selection_dialog({.filename = file}); }, Gtk::RESPONSE_OK, nullptr,
         Gtk::RESPONSE_CANCEL},
        {"progress", [] { return run_progress_dialog({.text = "x"}, 0); }, Gtk::RESPONSE_OK, "", Gtk::RESPONSE_CANCEL},
    };
    for (const auto& runner : runners) {
        struct Ending {
            int response;
            ExitStatus status;
            const char* out;
        };
        std::vector<Ending> endings = {{runner.decline, ExitStatus::Cancel, ""},
                                       {Gtk::RESPONSE_DELETE_EVENT, ExitStatus::Cancel, ""},
                                       {timeout_response, ExitStatus::Timeout, ""}};
        if (runner.answer != nullptr)
            endings.push_back({runner.accept, ExitStatus::Ok, runner.answer});
        for (const Ending& ending : endings) {
            SCOPED_TRACE(std::string(runner.name) + ", response " + std::to_string(ending.response));
            const test::Responded run = test::run_responding(ending.response, runner.run);
            EXPECT_TRUE(run.acted);
            EXPECT_EQ(run.status, ending.status);
            EXPECT_EQ(run.out, ending.out);
        }
    }
}

// A run left alone: the timeout ends it once its dialog has been shown, with the timeout's status and nothing
// printed. Each kind is instantiated under its dialog's name, so that the progress dialog's case, whose input
// stays open with a line read, runs with the thread tests of tools/run-tests as well.
struct LeftAlone {
    const char* name;
    ExitStatus (*run)();
};

class TimeoutLeftAlone : public ::testing::TestWithParam<LeftAlone> {};

TEST_P(TimeoutLeftAlone, EndsTheRunOnceItsDialogIsShown)
{
    const test::WhenDialogRuns nothing([](Gtk::Dialog&) {});
    const auto start = std::chrono::steady_clock::now();
    ExitStatus status = ExitStatus::Error;
    const std::string out = test::capture_stdout([&] { status = GetParam().run(); });
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(nothing.acted());
    EXPECT_EQ(status, ExitStatus::Timeout);
    EXPECT_EQ(out, "");
    std::cout << GetParam().name << ": the timeout of 1 s ended the run after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms\n";
}

ExitStatus run_info_left_alone()
{
    return run_message_dialog({.kind = DialogKind::Info, .timeout = 1});
}

ExitStatus run_file_selection_left_alone()
{
    const test::ScratchDir folder;
    folder.write("sub/file.txt", "x");
    return run_file_selection_dialog({.timeout = 1, .filename = folder / "sub"});
}

ExitStatus run_progress_left_alone()
{
    test::StdinPipe input;
    input.write("10\n");
    return run_progress_dialog({.timeout = 1}, 0);
}

INSTANTIATE_TEST_SUITE_P(MessageDialog, TimeoutLeftAlone, ::testing::Values(LeftAlone{"info", run_info_left_alone}));
INSTANTIATE_TEST_SUITE_P(FileSelectionDialog, TimeoutLeftAlone,
                         ::testing::Values(LeftAlone{"file selection", run_file_selection_left_alone}));
INSTANTIATE_TEST_SUITE_P(ProgressDialog, TimeoutLeftAlone,
                         ::testing::Values(LeftAlone{"progress", run_progress_left_alone}));

}  // namespace
}  // namespace qor
