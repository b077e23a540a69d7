#include "appearance/stylesheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor {
namespace {

TEST(ColourCss, DefaultsGiveTheFiveLines)
{
    EXPECT_EQ(build_colour_css(ThemeSettings{}, "/usr/local/share/QOR"),
              "@define-color QOR-bg rgb(72,72,72);\n"
              "@define-color QOR-fg rgb(170,170,170);\n"
              "@define-color QOR-hl rgb(227,146,67);\n"
              "@define-color QOR-dark rgb(7,7,7);\n"
              "@import \"/usr/local/share/QOR/themes/_QOR.css\";\n");
}

TEST(ColourCss, ComponentsAreWrittenAsStored)
{
    const ThemeSettings settings{.background = {300, -5, 20}, .foreground = {0, 0, 0}, .highlight = {-1, 256, 1000}};
    EXPECT_EQ(build_colour_css(settings, "/opt/Parent App"),
              "@define-color QOR-bg rgb(300,-5,20);\n"
              "@define-color QOR-fg rgb(0,0,0);\n"
              "@define-color QOR-hl rgb(-1,256,1000);\n"
              "@define-color QOR-dark rgb(30,0,2);\n"
              "@import \"/opt/Parent App/themes/_QOR.css\";\n");
    const ThemeSettings blue{.background = {0, 0, 255}};
    EXPECT_NE(build_colour_css(blue, "/b").find("\n@define-color QOR-dark rgb(0,0,672);\n"), std::string::npos);
}

TEST(DarkColour, WorkedValuesAndBoundaries)
{
    struct Row {
        Colour background;
        float factor;  // to the table's five decimals
        Colour dark;
    };
    const std::vector<Row> rows = {
        {{72, 72, 72}, 0.1f, {7, 7, 7}},
        {{0, 0, 0}, 3.0f, {0, 0, 0}},
        {{30, 40, 50}, 2.24323f, {67, 89, 112}},
        {{50, 50, 50}, 2.01961f, {100, 100, 100}},
        {{51, 51, 51}, 0.1f, {5, 5, 5}},  // luminance exactly 0.2: the middle branch
        {{52, 52, 52}, 0.1f, {5, 5, 5}},
        {{127, 127, 127}, 0.1f, {12, 12, 12}},      // just below 0.5
        {{128, 128, 128}, 0.20235f, {25, 25, 25}},  // just above 0.5
        {{200, 200, 200}, 0.54118f, {108, 108, 108}},
        {{255, 255, 255}, 0.8f, {204, 204, 204}},
        {{0, 0, 255}, 2.63913f, {0, 0, 672}},          // not clamped
        {{-10, -10, -10}, 3.19608f, {-31, -31, -31}},  // truncated toward zero, not down
        {{300, -5, 20}, 0.1f, {30, 0, 2}},
        {{1000, 1000, 1000}, 4.30588f, {4305, 4305, 4305}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.background[0] << "," << row.background[1] << "," << row.background[2]);
        EXPECT_NEAR(dark_factor(row.background), row.factor, 6e-6);  // half a unit of the fifth decimal, and float
        EXPECT_EQ(dark_colour(row.background), row.dark);
    }
    // The middle branch is exactly the single-precision 0.1, and the ends are exact too.
    EXPECT_EQ(dark_factor({72, 72, 72}), 0.1f);
    EXPECT_EQ(dark_factor({51, 51, 51}), 0.1f);
    EXPECT_EQ(dark_factor({0, 0, 0}), 3.0f);
    EXPECT_EQ(dark_factor({255, 255, 255}), 0.8f);
}

TEST(DarkColour, ProductsBeyondIntAreHeldAtTheEnds)
{
    EXPECT_EQ(dark_colour({2000000000, 0, -2000000000}), (Colour{2147483647, 0, -2147483647 - 1}));
}

TEST(FontCss, FamilyOnlyUnlessDefault)
{
    struct Row {
        Glib::ustring family;
        int size;
        Glib::ustring expected;
    };
    const std::vector<Row> rows = {
        {"default", 10, "* { font-size: 10pt}"},
        {"DejaVu Sans", 12, "* { font-family: DejaVu Sans; font-size: 12pt}"},
        {"Default", 9, "* { font-family: Default; font-size: 9pt}"},
        {"default", 0, "* { font-size: 0pt}"},
        {"default", -3, "* { font-size: -3pt}"},
        {"\"Quoted\", serif", 1200, "* { font-family: \"Quoted\", serif; font-size: 256pt}"},
        {"default", 256, "* { font-size: 256pt}"},
        {"default", 2147483647, "* { font-size: 256pt}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.family.raw());
        EXPECT_EQ(build_font_css(ThemeSettings{.font_family = row.family, .font_size = row.size}), row.expected);
    }
}

}  // namespace
}  // namespace qor
