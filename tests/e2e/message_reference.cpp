// The message dialog of a command line as the toolkit builds it from the message alone: the program's start-up,
// look and frame, and nothing of its own about the text but its weight. A test compares the program's short
// messages with this one, pixel for pixel.
#include "appearance/appearance.h"
#include "cli/command_line.h"
#include "dialogs/message_dialog.h"
#include "dialogs/window.h"
#include "driver/toolkit.h"
#include "qor_config.h"
#include "text/label.h"

#include <gtkmm/box.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>

int main(int argc, char** argv)
{
    const qor::ScanResult scan = qor::scan_command_line(argc, argv);
    if (scan.outcome != qor::ScanResult::Outcome::Options)
        return 2;
    const std::unique_ptr<Gtk::Main> toolkit = qor::start_toolkit(argv[0]);
    if (!toolkit)
        return 3;
    qor::apply_appearance(QOR_BASE_DIR);

    const qor::MessagePlan plan = qor::plan_message_dialog(scan.options);
    Gtk::MessageDialog dialog(plan.text, plan.use_markup, plan.type, Gtk::BUTTONS_NONE, true);
    qor::setup_window(dialog, scan.options, plan.default_title);
    for (const qor::MessageButton& button : plan.buttons)
        dialog.add_button(button.label, button.response);
    dialog.set_default_response(plan.default_response);
    qor::show_message_in_regular_weight(dialog);
    if (scan.options.no_wrap)
        qor::disable_label_wrap(*dialog.get_message_area());
    // The frame's width for the title, which it measures against the shown content.
    dialog.get_child()->show_all();
    qor::widen_to_title(dialog);
    dialog.show_all();
    dialog.present();
    return static_cast<int>(qor::status_for_response(dialog.run()));
}
