// Shows a message dialog after setting GTK's theme either the straightforward way (name, then dark
// preference, each on the screen's settings) or through apply_gtk_theme, so that a test can compare
// what the two leave on the screen.
#include "appearance/stylesheet.h"
#include "cli/dialog_options.h"
#include "cli/report.h"
#include "dialogs/message_dialog.h"
#include "driver/toolkit.h"

#include <gdkmm/screen.h>
#include <gtkmm/main.h>
#include <gtkmm/settings.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2 || (std::strcmp(argv[1], "naive") != 0 && std::strcmp(argv[1], "once") != 0)) {
        std::fprintf(stderr, "usage: theme-probe naive|once\n");
        return 2;
    }
    const std::unique_ptr<Gtk::Main> toolkit = qor::start_toolkit(argv[0]);
    if (!toolkit)
        return 3;
    const Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default();
    if (std::strcmp(argv[1], "naive") == 0) {
        Gtk::Settings::get_for_screen(screen)->property_gtk_theme_name() = "Adwaita";
        Gtk::Settings::get_for_screen(screen)->property_gtk_application_prefer_dark_theme() = true;
    } else {
        qor::apply_gtk_theme(screen);
    }
    const Glib::RefPtr<Gtk::Settings> settings = Gtk::Settings::get_for_screen(screen);
    // Where the program writes its answer: what the libraries write to standard output goes elsewhere.
    qor::write_fully(qor::answer_stream(),
                     settings->property_gtk_theme_name().get_value().raw() + " " +
                         (settings->property_gtk_application_prefer_dark_theme().get_value() ? "1" : "0") + "\n");
    qor::DialogOptions options;
    options.kind = qor::DialogKind::Question;
    options.text = "Compare <b>these</b> pixels";
    return static_cast<int>(qor::run_message_dialog(options));
}
