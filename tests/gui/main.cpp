#include "driver/toolkit.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>

// Started like the program itself, so the dialogs under test meet the toolkit exactly as they do there.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const std::unique_ptr<Gtk::Main> toolkit = qor::start_toolkit(argv[0]);
    if (!toolkit)
        return 77;  // no display: meson reports the suite as skipped
    return RUN_ALL_TESTS();
}
