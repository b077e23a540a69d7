#include "dialogs/screen_text.h"

#include "dialogs/text.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

#include <string>

namespace qor {
namespace {

const std::string acute = "\xcc\x81";        // U+0301, a combining acute accent
const std::string joiner = "\xe2\x80\x8d";   // U+200D, the zero width joiner
const std::string ellipsis = "\xe2\x80\xa6";

std::string times(const std::string& piece, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

TEST(ExcessMarks, EachRunKeepsItsFirstMarks)
{
    const std::size_t kept = longest_mark_run;
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } cases[] = {
        {"a run at the bound", "e" + times(acute, kept), "e" + times(acute, kept)},
        {"one mark more", "e" + times(acute, kept + 1) + "x", "e" + times(acute, kept) + "x"},
        {"thousands", "e" + times(acute, 20000), "e" + times(acute, kept)},
        {"every run on its own", times("a" + times(acute, kept + 5), 3), times("a" + times(acute, kept), 3)},
        // Joiners between the marks do not end a run; they are left out like the marks.
        {"joiners among them", "e" + times(acute + joiner, kept), "e" + times(acute + joiner, kept / 2)},
        {"marks with no letter before them", times(acute, kept * 2), times(acute, kept)},
        {"no marks", "plain caf\xc3\xa9 \xe2\x9c\x93", "plain caf\xc3\xa9 \xe2\x9c\x93"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(has_excess_marks(c.text), c.text != c.shown);
        EXPECT_EQ(without_excess_marks(c.text).raw(), c.shown);
        // What widgets are given: bytes that are not UTF-8 replaced, and the marks cut the same way.
        EXPECT_EQ(displayable_text(c.text + "\xff").raw(), c.shown + "\xef\xbf\xbd");
    }
}

TEST(FirstLines, CutAfterTheLastLineShownWithAnEllipsis)
{
    const struct {
        const char* name;
        std::string text;
        int lines;
        std::string shown;
    } cases[] = {
        {"fewer lines", "a\nb", 3, "a\nb"},
        {"as many lines", "a\nb\nc", 3, "a\nb\nc"},
        {"a line more", "a\nb\nc\nd", 3, "a\nb\nc" + ellipsis},
        {"an empty last line counts", "a\nb\n", 2, "a\nb" + ellipsis},
        {"one line", "one\ntwo", 1, "one" + ellipsis},
        {"a carriage return and a line feed end one line", "a\r\nb\r\nc", 2, "a\r\nb" + ellipsis},
        {"a carriage return alone", "a\rb\rc", 2, "a\rb" + ellipsis},
        {"every break that Pango makes", "1\v2\f3\xc2\x85" "4\xe2\x80\xa8" "5\xe2\x80\xa9" "6", 5,
         "1\v2\f3\xc2\x85" "4\xe2\x80\xa8" "5" + ellipsis},
        {"tens of thousands", times("x\n", 40000), 4, "x\nx\nx\nx" + ellipsis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exceeds_lines(c.text, c.lines), c.text != c.shown);
        EXPECT_EQ(first_lines(c.text, c.lines).raw(), c.shown);
    }
}

TEST(FirstLines, BreakWhereverPangoEndsALine)
{
    // The breaks counted are those that Pango makes: each of them gives the layout a line of its own.
    for (gunichar c = 1; c < 0x3000; ++c) {
        if (c >= 0xD800 && c < 0xE000)
            continue;
        char bytes[6] = {};
        const std::string one(bytes, static_cast<std::size_t>(g_unichar_to_utf8(c, bytes)));
        const std::string text = "a" + one + "b";
        PangoLogAttr attrs[4] = {};
        pango_get_log_attrs(text.c_str(), static_cast<int>(text.size()), -1, nullptr, attrs, 4);
        SCOPED_TRACE(c);
        // The break falls before the character after the line's end.
        EXPECT_EQ(breaks_line(c), attrs[2].is_mandatory_break == TRUE);
    }
}

}  // namespace
}  // namespace qor
