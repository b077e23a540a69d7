#include "text/font_sizes.h"

#include "support/repeated.h"
#include "text/marks.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <pangomm/layout.h>

#include <string>

namespace qor {
namespace {

using test::repeated;

const std::string acute = "\xcc\x81";

// The height of one line of the markup, laid out as the widget lays it out.
int line_height(Gtk::Widget& widget, const TextToShow& shown)
{
    const Glib::RefPtr<Pango::Layout> layout = widget.create_pango_layout("");
    if (shown.markup)
        layout->set_markup(shown.text);
    else
        layout->set_text(shown.text);
    int width = 0, height = 0;
    layout->get_pixel_size(width, height);
    return height;
}

TEST(HoldFontSizes, SizesBeyondPangosLimitAreHeldAtIt)
{
    Gtk::Label widget;
    const auto nested = [](int depth) {
        std::string markup;
        for (int n = 0; n < depth; ++n)
            markup += "<big>";
        markup += "x";
        for (int n = 0; n < depth; ++n)
            markup += "</big>";
        return markup;
    };
    const struct {
        const char* name;
        std::string markup;
    } beyond[] = {
        {"size", "<span size=\"2147483647\">x</span>"},
        {"percentage", "<span size=\"100000000%\">x</span>"},
        {"font in points", "<span font=\"Sans 1000000\">x</span>"},
        {"font in pixels", "<span font=\"Sans 100000px\">x</span>"},
        {"big in big", nested(80)},
    };
    // A 65535-pixel font has lines of about 1.2 times that; held at the limit, not below it.
    for (const auto& c : beyond) {
        SCOPED_TRACE(c.name);
        const TextToShow held = hold_font_sizes(c.markup, widget);
        EXPECT_TRUE(held.markup);
        EXPECT_NE(held.text, c.markup);
        const int height = line_height(widget, held);
        EXPECT_GT(height, 60000);
        EXPECT_LT(height, 90000);
    }

    const Glib::ustring ordinary = "<b>bold</b> <span size=\"20480\">20 points</span> <big>big</big>";
    const TextToShow within = hold_font_sizes(ordinary, widget);
    EXPECT_EQ(within.text, ordinary);
    EXPECT_TRUE(within.markup);

    // No size can hold a scale that has run past any number: the text is shown without its markup.
    const TextToShow plain = hold_font_sizes(nested(5000), widget);
    EXPECT_EQ(plain.text, "x");
    EXPECT_FALSE(plain.markup);

    // Text beside a held run keeps its own markup.
    const TextToShow mixed = hold_font_sizes("<i>a &amp; b</i><span size=\"2147483647\">x</span>", widget);
    EXPECT_TRUE(mixed.markup);
    EXPECT_EQ(mixed.text.substr(0, 16), "<i>a &amp; b</i>");
}

TEST(ScreenText, MarkupWhoseEntitiesMakeTooManyMarksIsShownPlain)
{
    Gtk::Label widget;
    const TextToShow shown = hold_font_sizes("<b>e" + repeated("&#x301;", 5000) + "</b> done", widget);
    EXPECT_FALSE(shown.markup);
    EXPECT_EQ(shown.text.raw(), "e" + repeated(acute, static_cast<int>(longest_mark_run)) + " done");
    const TextToShow few = hold_font_sizes("<b>e&#x301;</b>", widget);
    EXPECT_TRUE(few.markup);
}

}  // namespace
}  // namespace qor
