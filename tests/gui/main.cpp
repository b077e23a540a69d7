#include "driver/driver.h"

#include <giomm/init.h>
#include <glibmm/init.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

// Built like the program's own start-up, so the dialogs under test meet the toolkit exactly as they do there.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qor::install_log_filter();
    Glib::init();
    Gio::init();
    int toolkit_argc = 1;
    char* toolkit_arguments[] = {argv[0], nullptr};
    char** toolkit_argv = toolkit_arguments;
    if (!gtk_init_check(&toolkit_argc, &toolkit_argv))
        return 77;  // no display: meson reports the suite as skipped
    Gtk::Main toolkit(toolkit_argc, toolkit_argv, true);
    return RUN_ALL_TESTS();
}
