#pragma once

#include "cli/dialog_options.h"
#include "support/wait.h"

#include <gtkmm/dialog.h>
#include <gtkmm/widget.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qor::test {

// Acts on the next dialog that is shown, from the main loop that runs it. If the dialog is still up when the
// watchdog runs out, the watchdog closes it and fails the test, so a fault cannot hang the suite.
class WhenDialogRuns {
public:
    explicit WhenDialogRuns(std::function<void(Gtk::Dialog&)> action, std::chrono::milliseconds watchdog = wait_limit);
    ~WhenDialogRuns();
    WhenDialogRuns(const WhenDialogRuns&) = delete;
    WhenDialogRuns& operator=(const WhenDialogRuns&) = delete;

    bool acted() const { return acted_; }

private:
    bool poll();
    bool expire();

    std::function<void(Gtk::Dialog&)> action_;
    sigc::connection poll_connection_;
    sigc::connection watchdog_connection_;
    bool acted_ = false;
};

// The first visible modal dialog among the toplevels, or null.
Gtk::Dialog* shown_dialog();

// Every descendant of the widget of type T, depth first.
template <typename T>
void collect_children(Gtk::Widget& widget, std::vector<T*>& found);

template <typename T>
std::vector<T*> find_children(Gtk::Widget& widget)
{
    std::vector<T*> found;
    collect_children(widget, found);
    return found;
}

template <typename T>
T* find_child(Gtk::Widget& widget)
{
    const std::vector<T*> found = find_children<T>(widget);
    return found.empty() ? nullptr : found.front();
}

// The dialog's buttons in their order, as label and response id.
using Buttons = std::vector<std::pair<Glib::ustring, int>>;
Buttons buttons_of(Gtk::Dialog& dialog);

// The printed answer of a runner, captured around one call.
std::string capture_stdout(const std::function<void()>& call);

// A runner whose dialog gets `response` as soon as it is shown: whether it was shown, its status, its output.
struct Responded {
    bool acted = false;
    ExitStatus status = ExitStatus::Error;
    std::string out{};
};
Responded run_responding(int response, const std::function<ExitStatus()>& runner);

}  // namespace qor::test

#include <gtkmm/container.h>

template <typename T>
void qor::test::collect_children(Gtk::Widget& widget, std::vector<T*>& found)
{
    auto* container = dynamic_cast<Gtk::Container*>(&widget);
    if (container == nullptr)
        return;
    // forall, not foreach: internal children such as a dialog's action area count too.
    container->forall([&found](Gtk::Widget& child) {
        if (auto* typed = dynamic_cast<T*>(&child))
            found.push_back(typed);
        collect_children(child, found);
    });
}
