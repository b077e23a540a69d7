/*
 * Drives a modal dialog from inside the main loop that blocks its caller. Two timers do the work:
 * one looks for a shown dialog and hands it to the action, the other fails the test and closes the
 * dialog when time runs out. run_responding puts this around a runner and captures its output; the
 * timers have to be installed before the runner starts its loop.
 */
#include "support/when_dialog_runs.h"

#include "cli/report.h"

#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cstdio>

#include <unistd.h>

namespace qor::test {

Gtk::Dialog* shown_dialog()
{
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        auto* dialog = dynamic_cast<Gtk::Dialog*>(window);
        if (dialog != nullptr && dialog->get_mapped() && dialog->get_modal())
            return dialog;
    }
    return nullptr;
}

WhenDialogRuns::WhenDialogRuns(std::function<void(Gtk::Dialog&)> action, std::chrono::milliseconds watchdog)
    : action_(std::move(action))
{
    poll_connection_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &WhenDialogRuns::poll), 10);
    watchdog_connection_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &WhenDialogRuns::expire),
                                                          static_cast<unsigned int>(watchdog.count()));
}

WhenDialogRuns::~WhenDialogRuns()
{
    poll_connection_.disconnect();
    watchdog_connection_.disconnect();
}

bool WhenDialogRuns::poll()
{
    Gtk::Dialog* dialog = shown_dialog();
    if (dialog == nullptr)
        return true;
    acted_ = true;
    action_(*dialog);
    // Returning false removes the timer, so the action runs at most once; the true above keeps it
    // looking every 10 ms.
    return false;
}

bool WhenDialogRuns::expire()
{
    ADD_FAILURE() << "the dialog was still running when the watchdog ran out";
    poll_connection_.disconnect();
    // The response ends the dialog's run loop, so the blocked caller gets control back.
    if (Gtk::Dialog* dialog = shown_dialog())
        dialog->response(Gtk::RESPONSE_DELETE_EVENT);
    return false;
}

Buttons buttons_of(Gtk::Dialog& dialog)
{
    Buttons buttons;
    for (Gtk::Button* button : find_children<Gtk::Button>(*dialog.get_action_area()))
        buttons.emplace_back(button->get_label(), dialog.get_response_for_widget(*button));
    return buttons;
}

std::string capture_stdout(const std::function<void()>& call)
{
    // The answer goes to the caller's standard output, which the toolkit's start has kept apart from the
    // descriptor that GoogleTest captures.
    const int answer = answer_stream();
    set_answer_stream(STDOUT_FILENO);
    // Text still buffered from before would otherwise be written into the capture. The flush after
    // the call brings the call's own buffered text into it.
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    call();
    std::fflush(stdout);
    std::string out = ::testing::internal::GetCapturedStdout();
    set_answer_stream(answer);
    return out;
}

Responded run_responding(int response, const std::function<ExitStatus()>& runner)
{
    // Has to outlive the runner, because its destructor disconnects both timers.
    const WhenDialogRuns respond([response](Gtk::Dialog& dialog) { dialog.response(response); });
    Responded result;
    result.out = capture_stdout([&] { result.status = runner(); });
    result.acted = respond.acted();
    return result;
}

}  // namespace qor::test
