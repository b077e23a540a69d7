#include "desktop/title_bar.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

namespace qor {
namespace {

// The bound spares most dialogs the loading of the title's own face: it must never be below the width that
// face needs, whatever the script and whether the face is designed bold or emboldened, or a dialog would stay
// narrower than its title. Nor so far above it that a dialog is widened for a title that fits.
TEST(TitleBar, BoundHoldsTheTitleInItsOwnFace)
{
    const char* titles[] = {"Information",
                            "Предупреждение",
                            "WWWWWWWWWWWWWWWWWWWW",
                            "iiiiiiiiiiiiiiiiiiii",
                            "选择一个值",
                            "اختر قيمة",
                            "Ελληνικά και 日本語 and ﬁ ligatures",
                            "e\u0301\u0301\u0301"};
    for (const char* title : titles) {
        SCOPED_TRACE(title);
        Gtk::Window window;
        window.set_title(title);
        const int exact = title_bar_width(window.gobj());
        const int bound = title_bar_width_bound(window.gobj());
        ASSERT_GT(exact, 0);
        EXPECT_GE(bound, exact);
        EXPECT_LE(bound, exact * 3 / 2);
    }
}

}  // namespace
}  // namespace qor
