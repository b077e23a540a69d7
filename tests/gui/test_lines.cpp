/*
 * Checks that texts of thousands of lines are cut to what fits when a dialog shows them, while the
 * whole text still reaches assistive technology and the answer. The tests generate numbered lines,
 * build a real dialog from them and compare what its widgets hold with the limit that
 * HalfScreenLines gives for the same widget and dialog. A shared helper then checks the cut text:
 * its number of lines, its closing ellipsis, and that the rest is an unchanged beginning of the
 * source. Buttons, list titles and cells, and the names of file filters are covered in turn.
 */
#include "text/lines.h"

#include "dialogs/file_selection_dialog.h"
#include "dialogs/list_dialog.h"
#include "dialogs/window.h"
#include "screen/work_area.h"
#include "support/repeated.h"
#include "support/when_dialog_runs.h"
#include "text/marks.h"

#include <atkmm/object.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/treeselection.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>

#include <algorithm>
#include <string>

namespace qor {
namespace {

using test::repeated;

// Three bytes in UTF-8. The helper below takes that length off the end of a shown text, so sizes
// here are in bytes, not characters.
const std::string ellipsis = "\xe2\x80\xa6";
// A combining mark: it is drawn on the letter before it, so a long run of them adds bytes without
// adding a line.
const std::string acute = "\xcc\x81";

// The text of a command's output that a script hands on: tens of thousands of lines.
std::string many_lines(const std::string& first, int count)
{
    std::string text = first;
    for (int i = 1; i < count; ++i)
        text += "\nline " + std::to_string(i);
    return text;
}

// A text without a newline, even an empty one, counts as one line. Searching the raw bytes is
// enough, because a newline byte is never part of a longer UTF-8 character.
int lines_of(const Glib::ustring& text)
{
    return 1 + static_cast<int>(std::count(text.raw().begin(), text.raw().end(), '\n'));
}

// The first lines of the text as the widget shows them: the given number, the last one ending in an ellipsis.
void expect_first_lines(const Glib::ustring& shown, const std::string& text, int lines)
{
    EXPECT_EQ(lines_of(shown), lines);
    // Stops the helper before the unsigned subtraction below could wrap around. It leaves only the
    // helper; the calling test goes on.
    ASSERT_GE(shown.bytes(), ellipsis.size());
    const std::string& bytes = shown.raw();
    EXPECT_EQ(bytes.substr(bytes.size() - ellipsis.size()), ellipsis);
    // What precedes the ellipsis must start the source: for "a\nline 1" with an ellipsis, 11 - 3 =
    // 8 bytes are compared.
    EXPECT_EQ(text.compare(0, bytes.size() - ellipsis.size(), bytes, 0, bytes.size() - ellipsis.size()), 0);
}

TEST(ScreenText, HalfTheScreenHoldsLinesOfTheWidgetsFont)
{
    Gtk::Dialog dialog;
    Gtk::Label label("x");
    HalfScreenLines lines(label, dialog);
    // Pango gives extents in fractions of a pixel, PANGO_SCALE of them to each, hence the
    // division.
    const int line_height = label.create_pango_layout("x")->get_logical_extents().get_height() / PANGO_SCALE;
    const int half = limits_within(work_area_of(dialog)).height / 2;
    // Rounding is allowed for: with lines of 20 pixels and a half of 500, totals from 460 to 520
    // pass, which is 23 to 26 lines.
    EXPECT_GE(lines.count() * line_height, half - 2 * line_height);
    EXPECT_LE(lines.count() * line_height, half + line_height);
    // The limit itself still fits; one line more is the first text that exceeds it.
    EXPECT_FALSE(lines.exceeded_by(many_lines("a", lines.count())));
    EXPECT_TRUE(lines.exceeded_by(many_lines("a", lines.count() + 1)));
}

TEST(ScreenText, AButtonShowsTheLinesItCanAndIsReadWhole)
{
    Gtk::Dialog dialog;
    const std::string label = many_lines("_Go", 40000);
    add_cancel_ok_buttons(dialog, DialogOptions{.ok_label = label});
    HalfScreenLines lines(dialog, dialog);
    auto* ok = dynamic_cast<Gtk::Button*>(dialog.get_widget_for_response(Gtk::RESPONSE_OK));
    ASSERT_NE(ok, nullptr);
    expect_first_lines(ok->get_label(), label, lines.count());
    // The accessible name is the full label less its leading underscore, which only marks the
    // mnemonic.
    EXPECT_EQ(ok->get_accessible()->get_name().raw(), label.substr(1));
    // A label of a few lines is left as it is.
    auto* cancel = dynamic_cast<Gtk::Button*>(dialog.get_widget_for_response(Gtk::RESPONSE_CANCEL));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->get_label(), "_Cancel");

    // The button has an allocated height only once it is shown and the main loop has handled the
    // resizing.
    dialog.show_all();
    test::drain_main_loop();
    EXPECT_LE(ok->get_allocated_height(), limits_within(work_area_of(dialog)).height / 2 + 32);
}

TEST(ScreenText, ListTitlesAndCellsShowTheLinesTheyCanAndAnswerWhole)
{
    const std::string title = many_lines("Title", 40000);
    const std::string value = many_lines("first", 40000);
    const std::string marked = "e" + repeated(acute, 5000);
    for (const int extra_rows : {0, 300}) {
        SCOPED_TRACE(extra_rows);
        DialogOptions options{.kind = DialogKind::List, .columns = {title}, .rows = {value, marked, "short"}};
        for (int i = 0; i < extra_rows; ++i)
            options.rows.push_back("row " + std::to_string(i));
        ListDialog list(options);
        Gtk::TreeView& view = *list.widgets().view;
        HalfScreenLines lines(view, list.dialog());
        Gtk::TreeViewColumn& column = *view.get_column(0);
        expect_first_lines(column.get_title(), title, lines.count());
        EXPECT_EQ(column.get_button()->get_accessible()->get_name().raw(), title);

        auto* renderer = dynamic_cast<Gtk::CellRendererText*>(column.get_first_cell());
        ASSERT_NE(renderer, nullptr);
        // One renderer draws all cells of the column, so a row's data must be loaded into it
        // before its text is read.
        const auto shown = [&](const char* path) {
            column.cell_set_cell_data(list.model().store, list.model().store->get_iter(path), false, false);
            return renderer->property_text().get_value();
        };
        expect_first_lines(shown("0"), value, lines.count());
        // A run of marks is cut at longest_mark_run, and here no ellipsis follows.
        EXPECT_EQ(shown("1").raw(), "e" + repeated(acute, static_cast<int>(longest_mark_run)));
        EXPECT_EQ(shown("2").raw(), "short");

        for (const char* row : {"0", "1"}) {
            view.get_selection()->unselect_all();
            view.get_selection()->select(Gtk::TreePath(row));
            // The answer comes back uncut, though the cell showed only part of it.
            EXPECT_EQ(list_result(list.widgets(), Gtk::RESPONSE_OK).answer, row[0] == '0' ? value : marked);
        }
    }
}

// A filter's name shows what the chooser leaves: the chooser itself stays within the work area, however many
// lines its filters' names have.
TEST(ScreenText, AFilterNameShowsTheLinesTheChooserLeaves)
{
    for (const int count : {3, 40, 40000}) {
        SCOPED_TRACE(count);
        const std::string name = many_lines("Pictures", count);
        const auto dialog = build_file_selection_dialog(
            DialogOptions{.file_filters = {name + " | *.png", "All", "Text\nfiles | *.txt"}});
        HalfScreenLines lines(*dialog, *dialog);
        const auto filters = dialog->list_filters();
        ASSERT_EQ(filters.size(), 3u);
        // The chooser's own height decides this number, so it is read from the result and then
        // only bounded by the half-screen limit.
        const int shown = lines_of(filters[0]->get_name());
        if (count == 3)
            EXPECT_EQ(filters[0]->get_name(), name);  // there is room for all of them
        else
            expect_first_lines(filters[0]->get_name(), name, shown);
        EXPECT_LE(shown, lines.count());
        EXPECT_EQ(filters[1]->get_name(), "All");
        EXPECT_EQ(filters[2]->get_name(), "Text\nfiles");
        EXPECT_EQ(dialog->get_filter(), filters[0]);
        int least = 0;
        int natural = 0;
        dialog->get_preferred_height(least, natural);
        // A window cannot become lower than its minimum height, so that is what has to fit the
        // work area.
        EXPECT_LE(least, limits_within(work_area_of(*dialog)).height);
    }
}

}  // namespace
}  // namespace qor
