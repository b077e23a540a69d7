/*
 * Follows a list dialog from its options to the answer it prints. The first tests look at the
 * model: how a flat series of values becomes rows and which rows start ticked. Later ones click
 * boxes or select rows in a BuiltList, which holds options, columns, model and widgets together,
 * and read the result through its toggles or list_result. The rest check how the view and the
 * dialog are set up, and the last runs the whole dialog and captures its standard output.
 */
#include "dialogs/list_dialog.h"

#include "support/built_list.h"
#include "support/when_dialog_runs.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeselection.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>

#include <string>
#include <vector>

namespace qor {
namespace {

using test::BuiltList;
using test::capture_stdout;
using test::check_list_of;
using test::drain_main_loop;
using test::find_children;
using test::list_of;
using test::Texts;
using test::WhenDialogRuns;

// Values fill the rows from left to right, and a remainder too short for a row is dropped: 8
// values in 3 columns give two rows, and "7" and "8" are lost. In the toggle case 5 values give
// two rows, whose texts are compared without the toggle's value.
TEST(ListModel, RowsTakeOneValuePerColumnAndWholeRowsOnly)
{
    const struct {
        const char* name;
        DialogOptions options;
        std::vector<Texts> rows;
    } cases[] = {
        {"one column", list_of({"A"}, {"a", "b", "c"}), {{"a"}, {"b"}, {"c"}}},
        {"surplus value", list_of({"A", "B"}, {"a", "b", "c"}), {{"a", "b"}}},
        {"two surplus values",
         list_of({"A", "B", "C"}, {"1", "2", "3", "4", "5", "6", "7", "8"}),
         {{"1", "2", "3"}, {"4", "5", "6"}}},
        {"no values", list_of({"A"}, {}), {}},
        {"fewer values than columns", list_of({"A", "B", "C"}, {"a", "b"}), {}},
        {"toggle list", check_list_of({"Pick", "Item"}, {"TRUE", "x", "FALSE", "y", "z"}), {{"x"}, {"y"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltList list(c.options);
        EXPECT_EQ(list.rows(), c.rows);
        // The stored count has to agree with the rows really in the store, since callers use it
        // without counting.
        EXPECT_EQ(list.model.row_count, static_cast<int>(c.rows.size()));
    }
}

TEST(ListModel, TextColumnsComeFirstAndTheToggleLast)
{
    // The store's order differs from the command line's. Pick, Item and Price are given, but the
    // store holds Item at 0, Price at 1 and the toggle at 2.
    BuiltList list(check_list_of({"Pick", "Item", "Price"}, {"TRUE", "apple", "1.20"}));
    ASSERT_EQ(list.columns.text_columns.size(), 3u);
    // The vector is indexed by the column's place on the command line, so the toggle keeps an
    // empty slot there. Code that walks the vector must expect this null.
    EXPECT_EQ(list.columns.text_columns[0], nullptr);
    EXPECT_EQ(list.columns.text_columns[1]->index(), 0);
    EXPECT_EQ(list.columns.text_columns[2]->index(), 1);
    EXPECT_EQ(list.columns.toggle_column.index(), 2);
    EXPECT_EQ(list.model.store->get_n_columns(), 3);
    EXPECT_EQ(list.model.store->get_column_type(2), G_TYPE_BOOLEAN);
}

TEST(ListModel, OnlyTheExactActiveSpellingsTickABox)
{
    // Only "TRUE", "true" and "1" count. Case, surrounding spaces and a leading zero all matter:
    // "True", " TRUE" and "01" leave the box empty.
    const std::vector<std::pair<Glib::ustring, bool>> cases = {
        {"TRUE", true},   {"true", true},  {"1", true},      {"True", false},     {"yes", false},
        {"on", false},    {"", false},     {"FALSE", false}, {"0", false},        {" TRUE", false},
        {"TRUE ", false}, {"tRUE", false}, {"01", false},    {"\xc3\x84", false},
    };
    std::vector<Glib::ustring> values;
    std::vector<bool> expected;
    for (const auto& [value, active] : cases) {
        // Each spelling needs a text beside it, because the list has two columns and an incomplete
        // row would be dropped.
        values.insert(values.end(), {value, "row " + value});
        expected.push_back(active);
    }
    BuiltList list(check_list_of({"Pick", "Item"}, values));
    EXPECT_EQ(list.toggles(), expected);
}

// Rows b, c and d all carry an active spelling, but a radio list can have one active row, so b
// wins and the others are cleared while the model is built. With both flags set, the radio rule
// still applies.
TEST(ListModel, ARadioListStartsWithTheFirstActiveRowAlone)
{
    for (const bool both_flags : {false, true}) {
        SCOPED_TRACE(both_flags ? "--checklist --radiolist" : "--radiolist");
        DialogOptions options = list_of({"Pick", "Item"}, {"FALSE", "a", "TRUE", "b", "true", "c", "1", "d"});
        options.radiolist = true;
        options.checklist = both_flags;
        BuiltList list(options);
        EXPECT_EQ(list.toggles(), (std::vector<bool>{false, true, false, false}));
    }
}

// Each click turns over its own row and leaves the others alone, so a check list may end with
// several rows ticked or none.
TEST(ListToggle, ACheckBoxFlipsAndNothingElseMoves)
{
    BuiltList list(check_list_of({"Pick", "Item"}, {"TRUE", "a", "FALSE", "b", "FALSE", "c"}));
    list.click_box("1");
    EXPECT_EQ(list.toggles(), (std::vector<bool>{true, true, false}));
    list.click_box("0");
    EXPECT_EQ(list.toggles(), (std::vector<bool>{false, true, false}));
    list.click_box("1");
    EXPECT_EQ(list.toggles(), (std::vector<bool>{false, false, false}));
    // Paths that lead to no row: one past the last of three, two that are not paths, a child in a
    // list without levels, and a negative index. Each has to leave the states as they are.
    for (const char* nowhere : {"3", "", "x", "0:1", "-1"}) {
        SCOPED_TRACE(nowhere);
        list.click_box(nowhere);
        EXPECT_EQ(list.toggles(), (std::vector<bool>{false, false, false}));
    }
}

TEST(ListToggle, ARadioButtonBecomesTheOnlyActiveRow)
{
    DialogOptions options = list_of({"Pick", "Item"}, {"TRUE", "a", "TRUE", "b", "FALSE", "c"});
    options.radiolist = true;
    BuiltList list(options);
    // Two rows were given as active; the first keeps the radio before any click.
    EXPECT_EQ(list.toggles(), (std::vector<bool>{true, false, false}));
    list.click_box("1");
    EXPECT_EQ(list.toggles(), (std::vector<bool>{false, true, false}));
    list.click_box("1");  // the active row stays active
    EXPECT_EQ(list.toggles(), (std::vector<bool>{false, true, false}));
    list.click_box("2");
    EXPECT_EQ(list.toggles(), (std::vector<bool>{false, false, true}));
    // A path past the end must not clear the active row on its way to finding nothing, or the list
    // would be left without a choice.
    list.click_box("9");
    EXPECT_EQ(list.toggles(), (std::vector<bool>{false, false, true}));
    list.click_box("0");
    EXPECT_EQ(list.toggles(), (std::vector<bool>{true, false, false}));
}

// "no" is not an active spelling, so the list starts with no active row. The click then has no
// earlier row to clear and must still set its own.
TEST(ListToggle, ARadioListWithoutAnActiveRowGetsOne)
{
    DialogOptions options = list_of({"Pick", "Item"}, {"FALSE", "a", "no", "b"});
    options.radiolist = true;
    BuiltList list(options);
    EXPECT_EQ(list.toggles(), (std::vector<bool>{false, false}));
    list.click_box("1");
    EXPECT_EQ(list.toggles(), (std::vector<bool>{false, true}));
}

// A click in a long radio list must not walk the list: only the row that loses the radio and the row that
// gains it change.
TEST(ListToggle, ARadioClickChangesOnlyTheTwoRowsInvolved)
{
    // Row 10 alone starts active, far from the row clicked below, so a walk over the rows between
    // them would show up in the recorded changes.
    std::vector<Glib::ustring> values;
    for (int i = 0; i < 5000; ++i)
        values.insert(values.end(), {i == 10 ? "TRUE" : "FALSE", "row " + std::to_string(i)});
    DialogOptions options = list_of({"Pick", "Item"}, values);
    options.radiolist = true;
    BuiltList list(options);

    // A multiset keeps repeats: a row changed twice would appear twice and fail the comparison,
    // where a set would hide it.
    std::multiset<std::string> changed;
    sigc::connection watch = list.model.store->signal_row_changed().connect(
        [&changed](const Gtk::TreeModel::Path& path, const Gtk::TreeModel::iterator&) {
            changed.insert(path.to_string());
        });
    list.click_box("4000");
    // The handler refers to the local multiset, so it is disconnected as soon as the click is
    // recorded.
    watch.disconnect();
    EXPECT_EQ(changed, (std::multiset<std::string>{"10", "4000"}));
    const std::vector<bool> states = list.toggles();
    // The signals tell which rows changed; this confirms that the change left exactly one row
    // active.
    EXPECT_EQ(std::count(states.begin(), states.end(), true), 1);
    EXPECT_TRUE(states[4000]);
}

TEST(ListOutput, FormatRowOutputPrintsTheNamedTextColumns)
{
    const struct {
        const char* name;
        bool toggle;
        int print_column;  // 0 is ALL
        // Tells an explicit column 1 from the default of 1. In a toggle list the default prints
        // the first text column, "b", while naming column 1 means the toggle and prints nothing.
        bool given;
        const char* separator;
        const char* printed;
    } cases[] = {
        {"plain, default", false, 1, false, "|", "a"},
        {"plain, 2", false, 2, true, "|", "b"},
        {"plain, 3", false, 3, true, "|", "c"},
        {"plain, ALL", false, 0, true, "|", "a|b|c"},
        {"plain, ALL, own separator", false, 0, true, ", ", "a, b, c"},
        {"plain, no such column", false, 4, true, "|", ""},
        {"toggle, default prints the first text column", true, 1, false, "|", "b"},
        {"toggle, 1 names the toggle", true, 1, true, "|", ""},
        {"toggle, 2", true, 2, true, "|", "b"},
        {"toggle, 3", true, 3, true, "|", "c"},
        {"toggle, ALL skips the toggle", true, 0, true, "|", "b|c"},
        {"toggle, no such column", true, 4, true, "|", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first value is "TRUE" for a toggle list and "a" otherwise, so the same three columns
        // serve both kinds and the numbers in print_column keep their places.
        DialogOptions options = list_of({"A", "B", "C"}, {c.toggle ? "TRUE" : "a", "b", "c"});
        options.checklist = c.toggle;
        options.print_column = c.print_column;
        options.print_column_given = c.given;
        options.separator = c.separator;
        // The row is formatted straight from the model, with no dialog built. Columns and model
        // must come from the same options, or the column indexes would not fit the store.
        const ListModelColumns columns(options);
        const ListModel model = build_list_model(columns, options);
        // The line below dereferences the first row, which is valid only if there is one.
        ASSERT_EQ(model.row_count, 1);
        EXPECT_EQ(format_row_output(*model.store->children().begin(), columns, options), c.printed);
    }
}

// OK and Yes accept and carry the answer. No, Cancel and closing the window all give Cancel, and a
// timeout has a status of its own; none of these carries an answer.
TEST(ListResult, EachEndingGivesItsStatusAndOnlyAcceptanceAnAnswer)
{
    const struct {
        int response;
        DialogResult result;
    } cases[] = {
        {Gtk::RESPONSE_OK, {ExitStatus::Ok, "b"}},
        {Gtk::RESPONSE_YES, {ExitStatus::Ok, "b"}},
        {Gtk::RESPONSE_CANCEL, {ExitStatus::Cancel, std::nullopt}},
        {Gtk::RESPONSE_DELETE_EVENT, {ExitStatus::Cancel, std::nullopt}},
        {Gtk::RESPONSE_NO, {ExitStatus::Cancel, std::nullopt}},
        {timeout_response, {ExitStatus::Timeout, std::nullopt}},
    };
    BuiltList list(list_of({"A"}, {"a", "b", "c"}));
    // A row stays selected for all cases, so a missing answer is due to the response and not to an
    // empty selection.
    list.select({1});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response);
        EXPECT_EQ(list_result(list.widgets, c.response), c.result);
    }
}

TEST(ListResult, TheAnswerJoinsThePickedRows)
{
    // Both helpers take the options by value and return the changed copy, so they can be nested
    // inside the table.
    auto multiple = [](DialogOptions options) {
        options.multiple = true;
        return options;
    };
    auto with = [](DialogOptions options, int print_column, const char* separator = "|") {
        options.print_column = print_column;
        // Marks the column as chosen by the user. Without it, naming column 1 of a check list
        // could not be told from the default.
        options.print_column_given = true;
        options.separator = separator;
        return options;
    };
    // The same separator stands between columns and between rows, so ALL on rows (1, 2) and (3, 4)
    // prints "1|2|3|4". Picked rows come in the order of the list: selecting 2 and then 0 gives
    // "x|z". A row that prints nothing still takes its place, which is why two rows without the
    // named column give "|".
    const struct {
        const char* name;
        DialogOptions options;
        // Matters for plain lists only: the check list cases give their ticked rows whatever is
        // selected here.
        std::initializer_list<int> selected;
        const char* answer;
    } cases[] = {
        {"single row", list_of({"A"}, {"x", "y", "z"}), {2}, "z"},
        {"nothing selected", list_of({"A"}, {"x", "y", "z"}), {}, ""},
        {"several, in row order", multiple(list_of({"A"}, {"x", "y", "z"})), {2, 0}, "x|z"},
        {"all three, comma", with(multiple(list_of({"A"}, {"x", "y", "z"})), 1, ","), {0, 1, 2}, "x,y,z"},
        {"ALL on two rows", with(multiple(list_of({"A", "B"}, {"1", "2", "3", "4"})), 0), {0, 1}, "1|2|3|4"},
        {"no such column, two rows", with(multiple(list_of({"A"}, {"a", "b"})), 2), {0, 1}, "|"},
        {"hidden column still printed",
         [&] {
             DialogOptions o = with(list_of({"A", "B"}, {"a", "secret"}), 2);
             // Hiding affects what is shown, not what is printed, so a script can keep a key in a
             // column the user never sees.
             o.hide_columns = {2};
             return o;
         }(),
         {0},
         "secret"},
        {"empty list", list_of({"A"}, {}), {}, ""},
        {"ticked rows, selection ignored",
         check_list_of({"P", "I"}, {"TRUE", "apple", "FALSE", "pear", "1", "plum"}),
         {1},
         "apple|plum"},
        {"ticked rows, ALL",
         with(check_list_of({"P", "I"}, {"TRUE", "apple", "FALSE", "pear", "1", "plum"}), 0),
         {},
         "apple|plum"},
        {"ticked rows, the toggle column named",
         with(check_list_of({"P", "I"}, {"TRUE", "apple", "FALSE", "pear", "1", "plum"}), 1),
         {},
         "|"},
        {"nothing ticked", check_list_of({"P", "I"}, {"FALSE", "apple"}), {0}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltList list(c.options);
        list.select(c.selected);
        // Accepting with nothing picked gives an empty answer, which is not the same as no answer
        // at all.
        EXPECT_EQ(list_result(list.widgets, Gtk::RESPONSE_OK), (DialogResult{ExitStatus::Ok, c.answer}));
    }
}

TEST(ListDialog, ColumnsRenderersAndVisibilityFollowTheCommandLine)
{
    DialogOptions options = check_list_of({"Pick", "Item", "Price"}, {"TRUE", "apple", "1.20"});
    // Numbers count from 1, so 3 hides Price. 0, -1 and 4 name no column of this list and must be
    // passed over without effect.
    options.hide_columns = {3, 0, -1, 4};
    BuiltList list(options);
    Gtk::TreeView& view = list.view();
    ASSERT_EQ(view.get_n_columns(), 3u);
    Gtk::TreeViewColumn& pick = *view.get_column(0);
    EXPECT_EQ(pick.get_title(), "Pick");
    auto* toggle = dynamic_cast<Gtk::CellRendererToggle*>(pick.get_first_cell());
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->get_radio());
    // GTK reports a click on a toggle cell only if the cell is activatable.
    EXPECT_TRUE(toggle->property_activatable().get_value());
    EXPECT_FALSE(pick.get_resizable());
    EXPECT_TRUE(pick.get_visible());
    for (const int k : {1, 2}) {
        Gtk::TreeViewColumn& text = *view.get_column(k);
        SCOPED_TRACE(text.get_title());
        auto* renderer = dynamic_cast<Gtk::CellRendererText*>(text.get_first_cell());
        ASSERT_NE(renderer, nullptr);
        EXPECT_FALSE(renderer->property_editable().get_value());
        EXPECT_TRUE(text.get_resizable());
    }
    EXPECT_EQ(view.get_column(1)->get_title(), "Item");
    EXPECT_TRUE(view.get_column(1)->get_visible());
    EXPECT_FALSE(view.get_column(2)->get_visible());
    EXPECT_TRUE(view.get_headers_visible());
    // The view searches by store column, not by view column: Item is second on screen but has
    // index 0 in the store, as the toggle comes last there.
    EXPECT_EQ(view.get_search_column(), list.columns.text_columns[1]->index());

    // The checklist flag is still set from above, so this also checks that the radio form wins
    // when both are given.
    options.radiolist = true;
    options.hide_header = true;
    // Now Item is hidden and Price visible, so the search column has to move on to Price.
    options.hide_columns = {2};
    BuiltList radio(options);
    EXPECT_TRUE(dynamic_cast<Gtk::CellRendererToggle*>(radio.view().get_column(0)->get_first_cell())->get_radio());
    EXPECT_FALSE(radio.view().get_headers_visible());
    EXPECT_FALSE(radio.view().get_column(1)->get_visible());
    // Typing looks in the first text column a user can see.
    EXPECT_EQ(radio.view().get_search_column(), radio.columns.text_columns[2]->index());
}

TEST(ListDialog, HiddenBoxesStillGiveTheAnswer)
{
    DialogOptions options = check_list_of({"Pick", "Item"}, {"TRUE", "apple", "FALSE", "pear", "1", "plum"});
    // Hides the column of boxes itself. The ticks are read from the model, so the answer does not
    // depend on the column being visible.
    options.hide_columns = {1};
    BuiltList list(options);
    EXPECT_FALSE(list.view().get_column(0)->get_visible());
    EXPECT_EQ(list_result(list.widgets, Gtk::RESPONSE_OK), (DialogResult{ExitStatus::Ok, "apple|plum"}));
}

// Several rows can be selected only when multiple is set and neither toggle flag is. In a toggle
// list the boxes carry the answer, so its selection stays single even with multiple.
TEST(ListDialog, OnlyAPlainListSelectsSeveralRows)
{
    const struct {
        bool checklist, radiolist, multiple;
        Gtk::SelectionMode mode;
    } cases[] = {
        {false, false, false, Gtk::SELECTION_SINGLE}, {false, false, true, Gtk::SELECTION_MULTIPLE},
        {true, false, false, Gtk::SELECTION_SINGLE},  {true, false, true, Gtk::SELECTION_SINGLE},
        {false, true, true, Gtk::SELECTION_SINGLE},   {true, true, true, Gtk::SELECTION_SINGLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.checklist << c.radiolist << c.multiple);
        // The first column holds valid toggle values, so the same rows work for a plain list and
        // for a toggle list.
        DialogOptions options = list_of({"A", "B"}, {"TRUE", "x", "FALSE", "y"});
        options.checklist = c.checklist;
        options.radiolist = c.radiolist;
        options.multiple = c.multiple;
        BuiltList list(options);
        EXPECT_EQ(list.view().get_selection()->get_mode(), c.mode);
    }
}

TEST(ListDialog, FrameLabelScrolledListAndButtons)
{
    DialogOptions options = list_of({"A"}, {"a"});
    options.text = "Pick <b>one</b>";
    BuiltList list(options);
    Gtk::Dialog& dialog = list.dialog;
    EXPECT_EQ(dialog.get_title(), "Select items from the list");
    int width = 0, height = 0;
    dialog.get_default_size(width, height);
    // The size when the options give neither width nor height.
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(400, 300));

    Gtk::Box& content = *dialog.get_content_area();
    const std::vector<Gtk::Widget*> children = content.get_children();
    ASSERT_GE(children.size(), 3u);  // the button box, the label, the list
    // A widget that is not a child gets the position past the end, so a label missing from the box
    // would fail the order check below.
    const auto position = [&](Gtk::Widget* widget) {
        return std::find(children.begin(), children.end(), widget) - children.begin();
    };
    ASSERT_NE(list.widgets.label, nullptr);
    EXPECT_EQ(list.widgets.label->get_label(), "Pick <b>one</b>");
    EXPECT_TRUE(list.widgets.label->get_use_markup());
    EXPECT_LT(position(list.widgets.label), position(list.widgets.scroller));
    EXPECT_EQ(list.widgets.scroller->get_shadow_type(), Gtk::SHADOW_IN);
    // The view sits directly in the scroller, with no viewport between them; a tree view scrolls
    // by itself.
    EXPECT_EQ(list.widgets.view->get_parent(), list.widgets.scroller);
    Gtk::ScrolledWindow& scroller = *list.widgets.scroller;
    // With expand and fill set, the list takes the extra height when the window grows.
    EXPECT_TRUE(content.child_property_expand(scroller).get_value());
    EXPECT_TRUE(content.child_property_fill(scroller).get_value());
    EXPECT_EQ(content.child_property_padding(scroller).get_value(), 0u);
    EXPECT_EQ(content.child_property_pack_type(scroller).get_value(), Gtk::PACK_START);

    // The buttons and the default one are checked with the other plain dialogs (PlainDialogs); labels given
    // by the script are the list's own.
    options.text = "";
    options.width = 600;
    options.ok_label = "_Take";
    options.cancel_label = "_Leave";
    BuiltList wide(options);
    wide.dialog.get_default_size(width, height);
    // With a width given, the height is no longer 300 but -1, which leaves it to GTK. The empty
    // text also means that no label is built, so code using the widgets has to allow for a null
    // label.
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(600, -1));
    EXPECT_EQ(wide.widgets.label, nullptr);
    EXPECT_EQ(test::buttons_of(wide.dialog),
              (test::Buttons{{"_Leave", Gtk::RESPONSE_CANCEL}, {"_Take", Gtk::RESPONSE_OK}}));
}

TEST(ListDialog, TextThatIsNotUtf8IsShownReplacedAndAnsweredWhole)
{
    // Two rows are measured one by one; one row more than fixed_geometry_rows makes the list
    // measure its rows up front. Both ways must cope with bytes that are not UTF-8.
    for (const int rows : {2, fixed_geometry_rows + 1}) {
        SCOPED_TRACE(rows);
        // The byte e9 alone is not valid UTF-8. It is shown as the replacement character, bytes ef
        // bf bd, but the answer must return the original byte.
        std::vector<Glib::ustring> values = {"caf\xe9", "ok"};
        while (static_cast<int>(values.size()) < rows)
            values.push_back("more");
        BuiltList list(list_of({"Na\xefme"}, values));
        Gtk::TreeViewColumn& column = *list.view().get_column(0);
        EXPECT_EQ(column.get_title(), "Na\xef\xbf\xbdme");
        auto* renderer = dynamic_cast<Gtk::CellRendererText*>(column.get_first_cell());
        ASSERT_NE(renderer, nullptr);
        const auto shown = [&](const char* path) {
            column.cell_set_cell_data(list.model.store, list.model.store->get_iter(path), false, false);
            // Comparing raw bytes tells the replacement character from the byte it stands for.
            return renderer->property_text().get_value().raw();
        };
        EXPECT_EQ(shown("0"), "caf\xef\xbf\xbd");
        EXPECT_EQ(shown("1"), "ok");
        list.select({0});
        EXPECT_EQ(list_result(list.widgets, Gtk::RESPONSE_OK), (DialogResult{ExitStatus::Ok, "caf\xe9"}));
    }
}

// Activating a row accepts the dialog, but its effect on the answer depends on the kind of list: a
// plain list answers with the selected row, a radio list moves the radio to the activated one, and
// a check list keeps its ticks, so row b stays out of "a|c".
TEST(ListDialog, ActivatingARowAcceptsTheDialog)
{
    DialogOptions radio = check_list_of({"P", "I"}, {"TRUE", "a", "FALSE", "b", "FALSE", "c"});
    radio.radiolist = true;
    // Without an event, as a screen reader activates a row: taken as a double click on its text.
    const struct {
        const char* name;
        DialogOptions options;
        const char* printed;
    } cases[] = {
        {"plain list prints the activated selection", list_of({"A"}, {"a", "b", "c"}), "b\n"},
        {"check list prints the ticked rows", check_list_of({"P", "I"}, {"TRUE", "a", "FALSE", "b", "TRUE", "c"}),
         "a|c\n"},
        {"radio list prints the activated row", radio, "b\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to exist before the dialog starts, because run_list_dialog returns only when the
        // dialog has ended.
        const WhenDialogRuns activate([](Gtk::Dialog& dialog) {
            Gtk::TreeView* view = find_children<Gtk::TreeView>(dialog).at(0);
            const Gtk::TreePath path("1");
            // Emitting the activation does not select the row. The cursor is set first, as a plain
            // list takes its answer from the selection.
            view->set_cursor(path);
            view->row_activated(path, *view->get_column(0));
        });
        // Starts as a failure, so the check for Ok passes only if the run really returned it.
        ExitStatus status = ExitStatus::Error;
        const std::string out = capture_stdout([&] { status = run_list_dialog(c.options); });
        // Shows that the dialog ended through the activation above and not in some other way
        // before it.
        EXPECT_TRUE(activate.acted());
        EXPECT_EQ(status, ExitStatus::Ok);
        EXPECT_EQ(out, c.printed);
    }
}

}  // namespace
}  // namespace qor
