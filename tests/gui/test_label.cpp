/*
 * Checks how text becomes labels and text-view content, mostly by setting the program's own result
 * beside the toolkit's. TextLabel and a plain Gtk::Label go through the same changes and are
 * measured at the same widths; set_markup_text and GTK's own markup insertion fill two buffers
 * whose characters are compared look by look. The remaining tests cover how add_text_label places
 * its label, which wrap mode choose_wrap_mode picks, and the bound on styled spans in a paragraph.
 */
#include "text/label.h"

#include "support/repeated.h"
#include "text/long_words.h"
#include "text/text_label.h"
#include "text/view_markup.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qor {
namespace {

TEST(AddTextLabel, NoTextNoLabel)
{
    // Without a text the caller gets null and the box stays untouched, so no empty label takes up
    // room.
    Gtk::Box box;
    EXPECT_EQ(add_text_label(DialogOptions{}, box), nullptr);
    EXPECT_TRUE(box.get_children().empty());
}

TEST(AddTextLabel, MarkupEscapesWrapAndPlacement)
{
    // The backslash and n in the first row become a line break. "1 < 2" is not valid markup, so it
    // is shown literally with markup off instead of being lost. The last row turns wrapping off
    // while markup stays on.
    const struct {
        DialogOptions options;
        const char* text;  // what the label shows
        bool markup;
    } cases[] = {
        {DialogOptions{.text = "<b>bold</b>\\nnext"}, "bold\nnext", true},
        {DialogOptions{.text = "<b>bold</b>", .no_markup = true}, "<b>bold</b>", false},
        {DialogOptions{.text = "1 < 2"}, "1 < 2", false},
        {DialogOptions{.text = "long words", .no_wrap = true}, "long words", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.text.raw());
        Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
        Gtk::Label below("below");
        Gtk::Label* label = add_text_label(c.options, box);
        // Packed after the label, as a dialog would add its own widget, so that the order of the
        // children can be checked.
        box.pack_start(below);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->get_text(), c.text);
        EXPECT_EQ(label->get_use_markup(), c.markup);
        EXPECT_EQ(label->get_line_wrap(), !c.options.no_wrap);
        EXPECT_EQ(label->get_xalign(), 0.0f);
        EXPECT_FALSE(label->get_selectable());
        const std::vector<Gtk::Widget*> children = box.get_children();
        ASSERT_EQ(children.size(), 2u);
        EXPECT_EQ(children.front(), label);  // above the dialog's own widget
        // The label takes only the height it needs; any spare height is left to the widgets below
        // it.
        EXPECT_FALSE(box.child_property_expand(*label).get_value());
        EXPECT_EQ(box.child_property_padding(*label).get_value(), 0u);
    }
}

using test::repeated;

struct Sizes {
    int minimum_width = 0;
    int natural_width = 0;
    // Two entries for each width, the first from the plain query and the second from the one with
    // baselines, so four widths give eight pairs.
    std::vector<std::pair<int, int>> heights{};  // for each width measured at
    // Compares all members, heights included, so EXPECT_EQ on two Sizes is an exact match of every
    // measurement.
    bool operator==(const Sizes&) const = default;
};

// GoogleTest uses this to print a failed comparison: minimum/natural width first, then each
// minimum/natural height.
std::ostream& operator<<(std::ostream& out, const Sizes& sizes)
{
    out << sizes.minimum_width << "/" << sizes.natural_width;
    for (const auto& [minimum, natural] : sizes.heights)
        out << " " << minimum << "/" << natural;
    return out;
}

// What the label asks for across, and how high at each width, as GTK asks it with the baselines and without;
// twice over, as a window asks again.
Sizes measured(Gtk::Label& label, std::initializer_list<int> widths)
{
    Sizes sizes;
    for (int round = 0; round < 2; ++round) {
        // Cleared in each round, so the second round's figures are returned. For a label that
        // keeps its measurements, those are the ones that may come from what it kept.
        sizes = Sizes{};
        label.get_preferred_width(sizes.minimum_width, sizes.natural_width);
        for (const int width : widths) {
            int minimum = 0;
            int natural = 0;
            label.get_preferred_height_for_width(width, minimum, natural);
            sizes.heights.emplace_back(minimum, natural);
            int minimum_baseline = -1;
            int natural_baseline = -1;
            gtk_widget_get_preferred_height_and_baseline_for_width(GTK_WIDGET(label.gobj()), width, &minimum, &natural,
                                                                   &minimum_baseline, &natural_baseline);
            sizes.heights.emplace_back(minimum, natural);
        }
    }
    return sizes;
}

// The --text label keeps what it measured, and measures a long text across itself; the toolkit's label measures
// everything anew each time. They must come to the same, after each change of what the text looks like too.
TEST(TextLabel, MeasuresAsTheToolkitsLabelDoesAfterEveryChange)
{
    // 23 characters repeated 200 times make 4600 bytes, well above the 1024 at which the
    // comparison below changes.
    const std::string long_text = repeated("a word of some length, ", 200);
    // The changes add up: each is applied to the labels as the previous one left them. The long
    // text therefore stays in place for the wrap mode, the character width, the font and the final
    // step without wrapping.
    const std::vector<std::pair<const char*, std::function<void(Gtk::Label&)>>> changes = {
        {"as made", [](Gtk::Label&) {}},
        {"a new text", [](Gtk::Label& label) { label.set_text("Another text, of other words entirely."); }},
        {"markup", [](Gtk::Label& label) { label.set_markup("<b>Bold</b> and <big>big</big> words"); }},
        {"a long text", [&](Gtk::Label& label) { label.set_text(long_text); }},
        {"breaks anywhere", [](Gtk::Label& label) { label.set_line_wrap_mode(Pango::WRAP_CHAR); }},
        {"a width in characters", [](Gtk::Label& label) { label.set_max_width_chars(30); }},
        {"a larger font and padding",
         [](Gtk::Label& label) {
             const Glib::RefPtr<Gtk::CssProvider> css = Gtk::CssProvider::create();
             css->load_from_data("label { font-size: 20px; padding: 3px 7px; }");
             label.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
         }},
        {"no wrapping", [](Gtk::Label& label) { label.set_line_wrap(false); }},
    };
    Gtk::Window window;
    Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
    window.add(box);
    // Managed widgets belong to the box they are packed into, so they are not deleted here.
    auto* ours = Gtk::manage(new TextLabel());
    auto* toolkits = Gtk::manage(new Gtk::Label());
    for (Gtk::Label* label : {static_cast<Gtk::Label*>(ours), toolkits}) {
        label->set_text("The backup has finished.");
        label->set_line_wrap(true);
        box.pack_start(*label);
    }
    box.show_all();
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change(*ours);
        change(*toolkits);
        const Sizes theirs = measured(*toolkits, {40, 120, 300, 1000});
        const Sizes mine = measured(*ours, {40, 120, 300, 1000});
        EXPECT_EQ(mine.natural_width, theirs.natural_width);
        // Up to 1024 bytes, or with wrapping off, the two labels must agree in everything. The
        // last change turns wrapping off, so it is held to this strict rule although its text is
        // long.
        if (ours->get_label().bytes() <= 1024 || !ours->get_line_wrap()) {
            EXPECT_EQ(mine, theirs);
            continue;
        }
        // Measured across by itself: as wide as its widest character at the least, and as high as GTK has it at
        // any width above that.
        EXPECT_GT(mine.minimum_width, 0);
        EXPECT_LE(mine.minimum_width, theirs.minimum_width);
        // Width 40 is left out here, since it may lie below the minimum width, where the two
        // labels need not agree.
        EXPECT_EQ(measured(*ours, {120, 300, 1000}).heights, measured(*toolkits, {120, 300, 1000}).heights);
    }
}

TEST(LongWords, AreFoundBetweenThePlacesALineMayBreak)
{
    // What counts is the longest stretch without a place to break, not the length of the text. 200
    // words of four letters stay with WRAP_WORD_CHAR, and so do 400 ideographs, as a line may
    // break between them. 300 letters in a row call for WRAP_CHAR, as do 100 words whose markup
    // forbids breaks. The last row shows that paragraphs after the first are examined too.
    const struct {
        const char* name;
        std::string text;
        bool markup;
        Pango::WrapMode mode;
    } cases[] = {
        {"words", repeated("word ", 200), false, Pango::WRAP_WORD_CHAR},
        {"one long word", repeated("e", 300), false, Pango::WRAP_CHAR},
        {"dots and blanks hold no break", repeated(". ", 200), false, Pango::WRAP_CHAR},
        {"zero width spaces break", repeated("e\u200b", 300), false, Pango::WRAP_WORD_CHAR},
        {"ideographs break anywhere", repeated("\u4e00", 400), false, Pango::WRAP_WORD_CHAR},
        {"markup that forbids breaks", "<span allow_breaks=\"false\">" + repeated("word ", 100) + "</span>", true,
         Pango::WRAP_CHAR},
        {"a long word in a later paragraph", "short\n" + repeated("e", 300), false, Pango::WRAP_CHAR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gtk::Label label;
        if (c.markup)
            label.set_markup(c.text);
        else
            label.set_text(c.text);
        label.set_line_wrap(true);
        choose_wrap_mode(label);
        // A new label starts with GTK's default, WRAP_WORD, which no row expects, so each row
        // shows that a mode was really set.
        EXPECT_EQ(label.get_line_wrap_mode(), c.mode);
    }
}

// The look of each character of the buffer, as its tags make it.
std::vector<std::string> looks(GtkTextBuffer* buffer)
{
    std::vector<std::string> found;
    GtkTextIter at;
    for (gtk_text_buffer_get_start_iter(buffer, &at); !gtk_text_iter_is_end(&at); gtk_text_iter_forward_char(&at)) {
        GtkTextAttributes* look = gtk_text_attributes_new();
        // The attributes own this description and free it when they are released below.
        look->font = pango_font_description_from_string("Sans 10");  // what the tags change
        // Applies the tags at this position to the attributes; whatever no tag touches keeps its
        // starting value, the same for both buffers compared.
        gtk_text_iter_get_attributes(&at, look);
        char* font = pango_font_description_to_string(look->font);
        std::string shown = std::string(font) + " scale " + std::to_string(look->font_scale) + " rise " +
                            std::to_string(look->appearance.rise) + " underline " +
                            std::to_string(look->appearance.underline) + " struck " +
                            std::to_string(look->appearance.strikethrough) + " spacing " +
                            std::to_string(look->letter_spacing) + " language " +
                            (look->language == nullptr ? "" : pango_language_to_string(look->language)) + " features " +
                            (look->font_features == nullptr ? "" : look->font_features) + " fallback " +
                            std::to_string(!look->no_fallback);
        g_free(font);
        for (const GdkRGBA* colour : look->appearance.rgba) {
            char* rgba = colour == nullptr ? nullptr : gdk_rgba_to_string(colour);
            shown += std::string(" colour ") + (rgba == nullptr ? "none" : rgba);
            g_free(rgba);
        }
        shown += " background " + std::to_string(look->appearance.draw_bg);
        gtk_text_attributes_unref(look);
        found.push_back(shown);
    }
    return found;
}

TEST(ViewMarkup, GivesEachCharacterTheLookTheToolkitsInsertionGivesIt)
{
    // Each row exercises attributes that looks() writes out. The last one has a bold run crossing
    // a line break and a letter followed by a combining mark, which is two characters and so two
    // entries.
    const char* markups[] = {
        "plain",
        "<b>bold</b> <i>italic</i> <b><i>both</i></b>",
        "<span foreground=\"#ff0000\" alpha=\"50%\">red</span> <span background=\"blue\">on blue</span>",
        "<u>under</u><s>struck</s><sub>low</sub><sup>high</sup><tt>mono</tt><small>small</small><big>big</big>",
        "<span font=\"Serif Italic 14\">face</span> <span lang=\"de\" letter_spacing=\"1024\">W\u00f6rter</span>",
        "<span size=\"20480\" rise=\"2048\" font_features=\"smcp\">sized</span> <span fallback=\"false\">x</span>",
        "a\n<b>two\nlines</b> e\u0301",
    };
    for (const char* markup : markups) {
        SCOPED_TRACE(markup);
        GtkTextBuffer* toolkits = gtk_text_buffer_new(nullptr);
        GtkTextIter start;
        gtk_text_buffer_get_start_iter(toolkits, &start);
        gtk_text_buffer_insert_markup(toolkits, &start, markup, -1);
        GtkTextBuffer* ours = gtk_text_buffer_new(nullptr);
        set_markup_text(ours, markup);
        // Equal vectors mean equal numbers of characters as well as equal looks, so a lost or
        // added character fails here too.
        EXPECT_EQ(looks(ours), looks(toolkits));
        g_object_unref(ours);
        g_object_unref(toolkits);
    }
}

TEST(ViewMarkup, AParagraphShowsTheLookOfItsFirstThousandSpans)
{
    GtkTextBuffer* buffer = gtk_text_buffer_new(nullptr);
    // Each repetition gives two characters, a bold "a" at an even index and a plain "c" at an odd
    // one. 1100 of them fill indices 0 to 2199, the line break is at 2200 and the second paragraph
    // starts at 2201.
    set_markup_text(buffer, (repeated("<b>a</b>c", 1100) + "\n" + repeated("<b>a</b>c", 10)).c_str());
    const std::vector<std::string> shown = looks(buffer);
    ASSERT_EQ(shown.size(), 2200u + 1 + 20);
    const std::string plain = shown[1];
    EXPECT_NE(shown[0], plain);
    // Index 2046 is the bold "a" of the 1024th repetition, which still has its look; index 2100,
    // from the 1051st, no longer does. The bound lies between them, and the text past it is kept,
    // as the character count above shows.
    EXPECT_EQ(shown[2 * 1023], shown[0]);
    EXPECT_EQ(shown[2 * 1050], plain);  // past the bound
    EXPECT_EQ(shown[2201], shown[0]);   // the next paragraph has its own
    // Must leave the buffer without text, and is called while the buffer still exists, before the
    // last reference is dropped.
    empty_before_tags_go(buffer);
    EXPECT_EQ(gtk_text_buffer_get_char_count(buffer), 0);
    g_object_unref(buffer);
}

}  // namespace
}  // namespace qor
