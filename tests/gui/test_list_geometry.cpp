#include "dialogs/list_geometry.h"

#include "dialogs/list_dialog.h"
#include "support/built_list.h"
#include "support/wait.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>
#include <pango/pangocairo.h>
#include <pangomm/context.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace qor {
namespace {

using test::BuiltList;
using test::check_list_of;
using test::list_of;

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
    mixed[2 * 250 + 1] = "caf\xc3\xa9 \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7";      // Latin and Arabic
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
        cjk.insert(cjk.end(), {Glib::ustring(kanji[i % 6]) + kanji[i / 6 % 6], i % 2 ? "\u304b\u306a" : "\u30ab"});

    // The font of a digit depends on the run it is in: with Chinese as the language of the text, a digit in a
    // run of kana comes from the Japanese font, one in a run of Han characters from DejaVu, whose lines are
    // taller.
    std::vector<Glib::ustring> kana_digits;
    for (int i = 0; i < 400; ++i)
        kana_digits.insert(kana_digits.end(), {"\u304b\u306a" + std::to_string(i % 10), i == 333 ? "\u6f22"
                                                                                                   "1"
                                                                                                 : "\u30ab"
                                                                                                   "1"});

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
        {"a script that no font has", narrow(1, "\u0915")},  // Devanagari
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
        {"check list",
         check_list_of({"Pick", "Item", "Note"},
                       [&] {
                           std::vector<Glib::ustring> v;
                           for (int i = 0; i < 400; ++i)
                               v.insert(v.end(), {i % 3 ? "TRUE" : "FALSE", latin[2 * i], latin[2 * i + 1]});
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
        ASSERT_TRUE(
            fix_list_geometry(fixed.view(), ListValues{.values = &fixed.options.rows,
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

}  // namespace
}  // namespace qor
