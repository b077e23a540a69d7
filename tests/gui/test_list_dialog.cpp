#include "dialogs/list_dialog.h"

#include "dialogs/list_geometry.h"
#include "support/when_dialog_runs.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeselection.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>
#include <pango/pangocairo.h>
#include <pangomm/context.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace qor {
namespace {

using test::capture_stdout;
using test::drain_main_loop;
using test::find_children;
using test::WhenDialogRuns;

using Texts = std::vector<std::string>;

// A list dialog built as run_list_dialog builds it, without running it, with the options it reads.
struct BuiltList {
    explicit BuiltList(DialogOptions list_options)
        : options(std::move(list_options)), list(options), dialog(list.dialog()), columns(list.columns()),
          model(list.model()), widgets(list.widgets())
    {
    }

    DialogOptions options;
    ListDialog list;
    Gtk::Dialog& dialog;
    const ListModelColumns& columns;
    const ListModel& model;
    const ListWidgets& widgets;

    Gtk::TreeView& view() const { return *widgets.view; }

    // The text of every text column, row by row.
    std::vector<Texts> rows() const
    {
        std::vector<Texts> rows;
        for (const Gtk::TreeModel::Row& row : model.store->children()) {
            Texts texts;
            for (const auto& column : columns.text_columns)
                if (column)
                    texts.push_back(row.get_value(*column).raw());
            rows.push_back(texts);
        }
        return rows;
    }

    std::vector<bool> toggles() const
    {
        std::vector<bool> states;
        for (const Gtk::TreeModel::Row& row : model.store->children())
            states.push_back(row.get_value(columns.toggle_column));
        return states;
    }

    // What a click on the box of a row does: the renderer's own signal, with the path string GTK gives.
    void click_box(const Glib::ustring& path)
    {
        auto* renderer = dynamic_cast<Gtk::CellRendererToggle*>(view().get_column(0)->get_first_cell());
        ASSERT_NE(renderer, nullptr);
        g_signal_emit_by_name(renderer->gobj(), "toggled", path.c_str());
    }

    void select(std::initializer_list<int> rows)
    {
        for (const int row : rows)
            view().get_selection()->select(Gtk::TreePath(std::to_string(row)));
    }
};

DialogOptions list_of(std::vector<Glib::ustring> columns, std::vector<Glib::ustring> rows)
{
    return DialogOptions{.kind = DialogKind::List, .columns = std::move(columns), .rows = std::move(rows)};
}

DialogOptions check_list_of(std::vector<Glib::ustring> columns, std::vector<Glib::ustring> rows)
{
    DialogOptions options = list_of(std::move(columns), std::move(rows));
    options.checklist = true;
    return options;
}

TEST(ListModel, RowsTakeOneValuePerColumnAndWholeRowsOnly)
{
    const struct {
        const char* name;
        DialogOptions options;
        std::vector<Texts> rows;
    } cases[] = {
        {"one column", list_of({"A"}, {"a", "b", "c"}), {{"a"}, {"b"}, {"c"}}},
        {"surplus value", list_of({"A", "B"}, {"a", "b", "c"}), {{"a", "b"}}},
        {"two surplus values", list_of({"A", "B", "C"}, {"1", "2", "3", "4", "5", "6", "7", "8"}),
         {{"1", "2", "3"}, {"4", "5", "6"}}},
        {"no values", list_of({"A"}, {}), {}},
        {"fewer values than columns", list_of({"A", "B", "C"}, {"a", "b"}), {}},
        {"toggle list", check_list_of({"Pick", "Item"}, {"TRUE", "x", "FALSE", "y", "z"}), {{"x"}, {"y"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltList list(c.options);
        EXPECT_EQ(list.rows(), c.rows);
        EXPECT_EQ(list.model.row_count, static_cast<int>(c.rows.size()));
    }
}

TEST(ListModel, TextColumnsComeFirstAndTheToggleLast)
{
    BuiltList list(check_list_of({"Pick", "Item", "Price"}, {"TRUE", "apple", "1.20"}));
    ASSERT_EQ(list.columns.text_columns.size(), 3u);
    EXPECT_EQ(list.columns.text_columns[0], nullptr);
    EXPECT_EQ(list.columns.text_columns[1]->index(), 0);
    EXPECT_EQ(list.columns.text_columns[2]->index(), 1);
    EXPECT_EQ(list.columns.toggle_column.index(), 2);
    EXPECT_EQ(list.model.store->get_n_columns(), 3);
    EXPECT_EQ(list.model.store->get_column_type(2), G_TYPE_BOOLEAN);
}

TEST(ListModel, OnlyTheExactActiveSpellingsTickABox)
{
    const std::vector<std::pair<Glib::ustring, bool>> cases = {
        {"TRUE", true}, {"true", true},   {"1", true},      {"True", false}, {"yes", false}, {"on", false},
        {"", false},    {"FALSE", false}, {"0", false},     {" TRUE", false}, {"TRUE ", false}, {"tRUE", false},
        {"01", false},  {"\xc3\x84", false},
    };
    std::vector<Glib::ustring> values;
    std::vector<bool> expected;
    for (const auto& [value, active] : cases) {
        values.insert(values.end(), {value, "row " + value});
        expected.push_back(active);
    }
    BuiltList list(check_list_of({"Pick", "Item"}, values));
    EXPECT_EQ(list.toggles(), expected);
}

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

TEST(ListToggle, ACheckBoxFlipsAndNothingElseMoves)
{
    BuiltList list(check_list_of({"Pick", "Item"}, {"TRUE", "a", "FALSE", "b", "FALSE", "c"}));
    list.click_box("1");
    EXPECT_EQ(list.toggles(), (std::vector<bool>{true, true, false}));
    list.click_box("0");
    EXPECT_EQ(list.toggles(), (std::vector<bool>{false, true, false}));
    list.click_box("1");
    EXPECT_EQ(list.toggles(), (std::vector<bool>{false, false, false}));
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
    EXPECT_EQ(list.toggles(), (std::vector<bool>{true, false, false}));
    list.click_box("1");
    EXPECT_EQ(list.toggles(), (std::vector<bool>{false, true, false}));
    list.click_box("1");  // the active row stays active
    EXPECT_EQ(list.toggles(), (std::vector<bool>{false, true, false}));
    list.click_box("2");
    EXPECT_EQ(list.toggles(), (std::vector<bool>{false, false, true}));
    list.click_box("9");
    EXPECT_EQ(list.toggles(), (std::vector<bool>{false, false, true}));
    list.click_box("0");
    EXPECT_EQ(list.toggles(), (std::vector<bool>{true, false, false}));
}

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
    std::vector<Glib::ustring> values;
    for (int i = 0; i < 5000; ++i)
        values.insert(values.end(), {i == 10 ? "TRUE" : "FALSE", "row " + std::to_string(i)});
    DialogOptions options = list_of({"Pick", "Item"}, values);
    options.radiolist = true;
    BuiltList list(options);

    std::multiset<std::string> changed;
    sigc::connection watch = list.model.store->signal_row_changed().connect(
        [&changed](const Gtk::TreeModel::Path& path, const Gtk::TreeModel::iterator&) {
            changed.insert(path.to_string());
        });
    list.click_box("4000");
    watch.disconnect();
    EXPECT_EQ(changed, (std::multiset<std::string>{"10", "4000"}));
    const std::vector<bool> states = list.toggles();
    EXPECT_EQ(std::count(states.begin(), states.end(), true), 1);
    EXPECT_TRUE(states[4000]);
}

TEST(ListOutput, FormatRowOutputPrintsTheNamedTextColumns)
{
    const struct {
        const char* name;
        bool toggle;
        int print_column;  // 0 is ALL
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
        DialogOptions options = list_of({"A", "B", "C"}, {c.toggle ? "TRUE" : "a", "b", "c"});
        options.checklist = c.toggle;
        options.print_column = c.print_column;
        options.print_column_given = c.given;
        options.separator = c.separator;
        const ListModelColumns columns(options);
        const ListModel model = build_list_model(columns, options);
        ASSERT_EQ(model.row_count, 1);
        EXPECT_EQ(format_row_output(*model.store->children().begin(), columns, options), c.printed);
    }
}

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
    list.select({1});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response);
        EXPECT_EQ(list_result(list.widgets, c.response), c.result);
    }
}

TEST(ListResult, TheAnswerJoinsThePickedRows)
{
    auto multiple = [](DialogOptions options) {
        options.multiple = true;
        return options;
    };
    auto with = [](DialogOptions options, int print_column, const char* separator = "|") {
        options.print_column = print_column;
        options.print_column_given = true;
        options.separator = separator;
        return options;
    };
    const struct {
        const char* name;
        DialogOptions options;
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
             o.hide_columns = {2};
             return o;
         }(),
         {0},
         "secret"},
        {"empty list", list_of({"A"}, {}), {}, ""},
        {"ticked rows, selection ignored", check_list_of({"P", "I"}, {"TRUE", "apple", "FALSE", "pear", "1", "plum"}),
         {1}, "apple|plum"},
        {"ticked rows, ALL", with(check_list_of({"P", "I"}, {"TRUE", "apple", "FALSE", "pear", "1", "plum"}), 0), {},
         "apple|plum"},
        {"ticked rows, the toggle column named",
         with(check_list_of({"P", "I"}, {"TRUE", "apple", "FALSE", "pear", "1", "plum"}), 1), {}, "|"},
        {"nothing ticked", check_list_of({"P", "I"}, {"FALSE", "apple"}), {0}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltList list(c.options);
        list.select(c.selected);
        EXPECT_EQ(list_result(list.widgets, Gtk::RESPONSE_OK), (DialogResult{ExitStatus::Ok, c.answer}));
    }
}

TEST(ListDialog, ColumnsRenderersAndVisibilityFollowTheCommandLine)
{
    DialogOptions options = check_list_of({"Pick", "Item", "Price"}, {"TRUE", "apple", "1.20"});
    options.hide_columns = {3, 0, -1, 4};
    BuiltList list(options);
    Gtk::TreeView& view = list.view();
    ASSERT_EQ(view.get_n_columns(), 3u);
    Gtk::TreeViewColumn& pick = *view.get_column(0);
    EXPECT_EQ(pick.get_title(), "Pick");
    auto* toggle = dynamic_cast<Gtk::CellRendererToggle*>(pick.get_first_cell());
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->get_radio());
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
    EXPECT_EQ(view.get_search_column(), list.columns.text_columns[1]->index());

    options.radiolist = true;
    options.hide_header = true;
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
    options.hide_columns = {1};
    BuiltList list(options);
    EXPECT_FALSE(list.view().get_column(0)->get_visible());
    EXPECT_EQ(list_result(list.widgets, Gtk::RESPONSE_OK), (DialogResult{ExitStatus::Ok, "apple|plum"}));
}

TEST(ListDialog, OnlyAPlainListSelectsSeveralRows)
{
    const struct {
        bool checklist, radiolist, multiple;
        Gtk::SelectionMode mode;
    } cases[] = {
        {false, false, false, Gtk::SELECTION_SINGLE},  {false, false, true, Gtk::SELECTION_MULTIPLE},
        {true, false, false, Gtk::SELECTION_SINGLE},   {true, false, true, Gtk::SELECTION_SINGLE},
        {false, true, true, Gtk::SELECTION_SINGLE},    {true, true, true, Gtk::SELECTION_SINGLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.checklist << c.radiolist << c.multiple);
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
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(400, 300));

    Gtk::Box& content = *dialog.get_content_area();
    const std::vector<Gtk::Widget*> children = content.get_children();
    ASSERT_GE(children.size(), 3u);  // the button box, the label, the list
    const auto position = [&](Gtk::Widget* widget) {
        return std::find(children.begin(), children.end(), widget) - children.begin();
    };
    ASSERT_NE(list.widgets.label, nullptr);
    EXPECT_EQ(list.widgets.label->get_label(), "Pick <b>one</b>");
    EXPECT_TRUE(list.widgets.label->get_use_markup());
    EXPECT_LT(position(list.widgets.label), position(list.widgets.scroller));
    EXPECT_EQ(list.widgets.scroller->get_shadow_type(), Gtk::SHADOW_IN);
    EXPECT_EQ(list.widgets.view->get_parent(), list.widgets.scroller);
    Gtk::ScrolledWindow& scroller = *list.widgets.scroller;
    EXPECT_TRUE(content.child_property_expand(scroller).get_value());
    EXPECT_TRUE(content.child_property_fill(scroller).get_value());
    EXPECT_EQ(content.child_property_padding(scroller).get_value(), 0u);
    EXPECT_EQ(content.child_property_pack_type(scroller).get_value(), Gtk::PACK_START);

    EXPECT_EQ(test::buttons_of(dialog), (test::Buttons{{"_Cancel", Gtk::RESPONSE_CANCEL}, {"_OK", Gtk::RESPONSE_OK}}));
    Gtk::Widget* ok = dialog.get_widget_for_response(Gtk::RESPONSE_OK);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->has_default());

    options.text = "";
    options.width = 600;
    options.ok_label = "_Take";
    options.cancel_label = "_Leave";
    BuiltList wide(options);
    wide.dialog.get_default_size(width, height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(600, -1));
    EXPECT_EQ(wide.widgets.label, nullptr);
    EXPECT_EQ(test::buttons_of(wide.dialog),
              (test::Buttons{{"_Leave", Gtk::RESPONSE_CANCEL}, {"_Take", Gtk::RESPONSE_OK}}));
}

TEST(ListDialog, TextThatIsNotUtf8IsShownReplacedAndAnsweredWhole)
{
    for (const int rows : {2, fixed_geometry_rows + 1}) {
        SCOPED_TRACE(rows);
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
            return renderer->property_text().get_value().raw();
        };
        EXPECT_EQ(shown("0"), "caf\xef\xbf\xbd");
        EXPECT_EQ(shown("1"), "ok");
        list.select({0});
        EXPECT_EQ(list_result(list.widgets, Gtk::RESPONSE_OK), (DialogResult{ExitStatus::Ok, "caf\xe9"}));
    }
}

std::vector<Glib::ustring> numbered_rows(int count)
{
    std::vector<Glib::ustring> values;
    for (int i = 0; i < count; ++i)
        values.insert(values.end(), {"name " + std::to_string(i), std::to_string(i * 7)});
    return values;
}

TEST(ListDialog, SmallListsAreMeasuredRowByRowAndLargeOnesUpFront)
{
    BuiltList small(list_of({"Name", "Value"}, numbered_rows(fixed_geometry_rows)));
    EXPECT_FALSE(small.view().get_fixed_height_mode());
    EXPECT_EQ(small.view().get_column(0)->get_sizing(), Gtk::TREE_VIEW_COLUMN_GROW_ONLY);

    BuiltList large(list_of({"Name", "Value"}, numbered_rows(fixed_geometry_rows + 1)));
    EXPECT_TRUE(large.view().get_fixed_height_mode());
    EXPECT_EQ(large.view().get_column(0)->get_sizing(), Gtk::TREE_VIEW_COLUMN_FIXED);
    EXPECT_TRUE(large.view().get_column(0)->get_resizable());

    // Rows of different heights cannot share one.
    std::vector<Glib::ustring> values = numbered_rows(fixed_geometry_rows + 1);
    values[5] = "two\nlines";
    BuiltList tall(list_of({"Name", "Value"}, values));
    EXPECT_FALSE(tall.view().get_fixed_height_mode());
}

struct Geometry {
    std::vector<int> widths{};  // every column but the last, which takes the rest of the view
    int view_width = 0;
    std::vector<int> row_heights{};
};

Geometry shown_geometry(BuiltList& list)
{
    list.dialog.show_all();
    // Until every row has been measured, as the view does in the background.
    EXPECT_TRUE(test::wait_until([] { return !Gtk::Main::events_pending(); }));
    Geometry geometry;
    Gtk::TreeView& view = list.view();
    for (unsigned i = 0; i + 1 < view.get_n_columns(); ++i)
        geometry.widths.push_back(view.get_column(static_cast<int>(i))->get_width());
    int natural = 0;
    view.get_preferred_width(geometry.view_width, natural);
    for (int row = 0; row < list.model.row_count; ++row) {
        Gdk::Rectangle area;
        view.get_background_area(Gtk::TreePath(std::to_string(row)), *view.get_column(0), area);
        geometry.row_heights.push_back(area.get_height());
    }
    list.dialog.hide();
    return geometry;
}

// The widths and heights measured up front are the ones that measuring every row gives, whatever draws the
// values: the primary font, a fallback font, or boxes showing the codes of characters that no font has. The
// tests run this with DejaVu alone and again with a font for Chinese and Japanese.
TEST(ListGeometry, FixedGeometryMatchesMeasuringEveryRow)
{
    // Widest by characters is not widest on screen; the widest row of each column sits deep in the list.
    std::vector<Glib::ustring> latin;
    for (int i = 0; i < 400; ++i)
        latin.insert(latin.end(), {i == 137 ? "WWWWMMMMWW" : "iiiiiiiiiiiiiiiil" + std::to_string(i % 10),
                                   i == 311 ? "Ärger über Öl, Straße" : "x" + std::to_string(i)});
    std::vector<Glib::ustring> mixed = latin;
    mixed[2 * 200] = "\xe6\xbc\xa2\xe5\xad\x97\xe3\x81\xa8\xe3\x81\x8b\xe3\x81\xaa";  // CJK, a fallback font
    mixed[2 * 250 + 1] = "caf\xc3\xa9 \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7";       // Latin and Arabic
    // A value that may be taller than the others, too narrow to be measured for its width, deep in the list.
    const auto narrow = [&](int column, const char* value) {
        std::vector<Glib::ustring> values = latin;
        values[2 * 333 + static_cast<std::size_t>(column)] = value;
        return list_of({"Name", "Value"}, values);
    };
    // Only characters of the fallback font, whose lines are lower than the primary font's.
    std::vector<Glib::ustring> cjk;
    const char* const kanji[] = {"\u6f22", "\u5b57", "\u65e5", "\u672c", "\u8a9e", "\u5c71"};
    for (int i = 0; i < 400; ++i)
        cjk.insert(cjk.end(),
                   {Glib::ustring(kanji[i % 6]) + kanji[i / 6 % 6], i % 2 ? "\u304b\u306a" : "\u30ab"});

    // The font of a digit depends on the run it is in: with Chinese as the language of the text, a digit in a
    // run of kana comes from the Japanese font, one in a run of Han characters from DejaVu, whose lines are
    // taller.
    std::vector<Glib::ustring> kana_digits;
    for (int i = 0; i < 400; ++i)
        kana_digits.insert(kana_digits.end(),
                           {"\u304b\u306a" + std::to_string(i % 10), i == 333 ? "\u6f22" "1" : "\u30ab" "1"});

    const struct {
        const char* name;
        DialogOptions options;
        const char* language = nullptr;  // of the text, as the locale of a user would make it
    } cases[] = {
        {"plain, headers", list_of({"A long header title", "B"}, latin)},
        {"plain, no headers",
         [&] {
             DialogOptions o = list_of({"A", "B"}, latin);
             o.hide_header = true;
             return o;
         }()},
        {"mixed scripts", list_of({"Name", "Value"}, mixed)},
        {"a character of the fallback font", narrow(1, "\u6f22")},
        {"a script that no font has", narrow(1, "\u0915")},                   // Devanagari
        {"marks stacked on a letter, one that no font has", narrow(0, "x\u0302\u0303\u1ab0")},
        {"a control character", narrow(1, "a\x01")},
        {"a tall value in a hidden column",
         [&] {
             DialogOptions o = narrow(0, "\u0915");
             o.hide_columns = {1};
             return o;
         }()},
        {"only the fallback font", list_of({"Name", "Value"}, cjk)},
        {"digits drawn by the font of their run", list_of({"Name", "Value"}, kana_digits), "zh-cn"},
        {"check list", check_list_of({"Pick", "Item", "Note"},
                                     [&] {
                                         std::vector<Glib::ustring> v;
                                         for (int i = 0; i < 400; ++i)
                                             v.insert(v.end(), {i % 3 ? "TRUE" : "FALSE", latin[2 * i],
                                                                latin[2 * i + 1]});
                                         return v;
                                     }())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltList measured(c.options);
        ASSERT_FALSE(measured.view().get_fixed_height_mode());
        BuiltList fixed(c.options);
        if (c.language != nullptr) {
            for (BuiltList* list : {&measured, &fixed})
                list->view().get_pango_context()->set_language(Pango::Language(c.language));
        }
        ASSERT_TRUE(fix_list_geometry(fixed.view(),
                                      ListValues{.values = &fixed.options.rows,
                                                 .columns = static_cast<int>(fixed.options.columns.size()),
                                                 .rows = fixed.model.row_count,
                                                 .first_text_column = is_toggle_list(fixed.options) ? 2 : 1}));
        ASSERT_TRUE(fixed.view().get_fixed_height_mode());

        const Geometry want = shown_geometry(measured);
        const Geometry got = shown_geometry(fixed);
        EXPECT_EQ(got.widths, want.widths);
        EXPECT_EQ(got.view_width, want.view_width);
        const int tallest = *std::max_element(want.row_heights.begin(), want.row_heights.end());
        const int lowest = *std::min_element(want.row_heights.begin(), want.row_heights.end());
        ASSERT_FALSE(got.row_heights.empty());
        for (const int height : got.row_heights)
            ASSERT_EQ(height, got.row_heights.front());
        // No row is clipped, and rows of one font keep their own height.
        EXPECT_GE(got.row_heights.front(), tallest);
        if (tallest == lowest) {
            EXPECT_EQ(got.row_heights.front(), tallest);
        }
    }
}

// The tests see the fonts of their own font configuration and no others: one that failed to load would
// leave the fonts of the machine to decide what the test above finds.
TEST(ListGeometry, SeesOnlyTheConfiguredFonts)
{
    const char* listed = std::getenv("QOR_TEST_FONT_FAMILIES");
    ASSERT_NE(listed, nullptr) << "meson test names the file that lists the families of the tests' fonts";
    std::ifstream file(listed);
    ASSERT_TRUE(file) << listed;
    std::set<std::string> configured;
    for (std::string line; std::getline(file, line);)
        if (!line.empty())
            configured.insert(line);

    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count);
    std::set<std::string> seen;
    for (int i = 0; i < count; ++i)
        seen.insert(pango_font_family_get_name(families[i]));
    g_free(families);
    // Pango lists its generic names beside the real families.
    for (const char* generic : {"Sans", "Serif", "Monospace", "System-ui"})
        seen.erase(generic);
    EXPECT_EQ(seen, configured);
}

TEST(ListDialog, ActivatingARowAcceptsTheDialog)
{
    const struct {
        const char* name;
        DialogOptions options;
        const char* printed;
    } cases[] = {
        {"plain list prints the activated selection", list_of({"A"}, {"a", "b", "c"}), "b\n"},
        {"check list prints the ticked rows", check_list_of({"P", "I"}, {"TRUE", "a", "FALSE", "b", "TRUE", "c"}),
         "a|c\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WhenDialogRuns activate([](Gtk::Dialog& dialog) {
            Gtk::TreeView* view = find_children<Gtk::TreeView>(dialog).at(0);
            const Gtk::TreePath path("1");
            view->set_cursor(path);
            view->row_activated(path, *view->get_column(0));
        });
        ExitStatus status = ExitStatus::Error;
        const std::string out = capture_stdout([&] { status = run_list_dialog(c.options); });
        EXPECT_TRUE(activate.acted());
        EXPECT_EQ(status, ExitStatus::Ok);
        EXPECT_EQ(out, c.printed);
    }
}

}  // namespace
}  // namespace qor
