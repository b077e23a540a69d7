/*
 * Checks the cutting of text to a number of lines, and that the line ends it counts are the ones
 * Pango makes. A table runs exceeds_lines and first_lines on the same text, so the test and the
 * cut cannot drift apart. A sweep then compares breaks_line with Pango's own analysis, one
 * character at a time.
 */
#include "text/lines.h"

#include "support/repeated.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

#include <string>

namespace qor {
namespace {

using test::repeated;

const std::string ellipsis = "\xe2\x80\xa6";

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
        {"every break that Pango makes",
         "1\v2\f3\xc2\x85"
         "4\xe2\x80\xa8"
         "5\xe2\x80\xa9"
         "6",
         5,
         "1\v2\f3\xc2\x85"
         "4\xe2\x80\xa8"
         "5" +
             ellipsis},
        {"tens of thousands", repeated("x\n", 40000), 4, "x\nx\nx\nx" + ellipsis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Text is too long exactly when the cut changes it. "a\nb\n" has three lines, the last one
        // empty, so a limit of 2 cuts it.
        EXPECT_EQ(exceeds_lines(c.text, c.lines), c.text != c.shown);
        EXPECT_EQ(first_lines(c.text, c.lines).raw(), c.shown);
    }
}

TEST(FirstLines, BreakWhereverPangoEndsALine)
{
    // The breaks counted are those that Pango makes: each of them gives the layout a line of its own.
    for (gunichar c = 1; c < 0x3000; ++c) {
        // Surrogates are not characters and have no valid UTF-8 form to hand to Pango.
        if (c >= 0xD800 && c < 0xE000)
            continue;
        // g_unichar_to_utf8 writes at most six bytes and no terminator, so its return value gives
        // the string its length.
        char bytes[6] = {};
        const std::string one(bytes, static_cast<std::size_t>(g_unichar_to_utf8(c, bytes)));
        const std::string text = "a" + one + "b";
        // Pango wants one entry more than there are characters: three here, so four.
        PangoLogAttr attrs[4] = {};
        pango_get_log_attrs(text.c_str(), static_cast<int>(text.size()), -1, nullptr, attrs, 4);
        SCOPED_TRACE(c);
        // The break falls before the character after the line's end.
        EXPECT_EQ(breaks_line(c), attrs[2].is_mandatory_break == TRUE);
    }
}

}  // namespace
}  // namespace qor
