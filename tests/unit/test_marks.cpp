#include "text/marks.h"

#include "support/repeated.h"
#include "text/displayable.h"

#include <gtest/gtest.h>

#include <string>

namespace qor {
namespace {

using test::repeated;

const std::string acute = "\xcc\x81";            // U+0301, a combining acute accent
const std::string joiner = "\xe2\x80\x8d";       // U+200D, the zero width joiner
const std::string ltr_mark = "\xe2\x80\x8e";     // U+200E, a character of its own
const std::string word_joiner = "\xe2\x81\xa0";  // U+2060, as well
// A flag of a region: a black flag and tag characters, all parts of one character.
const std::string scotland =
    "\xf0\x9f\x8f\xb4\xf3\xa0\x81\xa7\xf3\xa0\x81\xa2\xf3\xa0\x81\xb3\xf3\xa0\x81\xa3"
    "\xf3\xa0\x81\xb4\xf3\xa0\x81\xbf";

TEST(ExcessMarks, EachRunKeepsItsFirstMarks)
{
    const std::size_t kept = longest_mark_run;
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } cases[] = {
        {"a run at the bound", "e" + repeated(acute, kept), "e" + repeated(acute, kept)},
        {"one mark more", "e" + repeated(acute, kept + 1) + "x", "e" + repeated(acute, kept) + "x"},
        {"thousands", "e" + repeated(acute, 20000), "e" + repeated(acute, kept)},
        {"every run on its own", repeated("a" + repeated(acute, kept + 5), 3),
         repeated("a" + repeated(acute, kept), 3)},
        // Joiners between the marks do not end a run; they are left out like the marks.
        {"joiners among them", "e" + repeated(acute + joiner, kept), "e" + repeated(acute + joiner, kept / 2)},
        {"marks with no letter before them", repeated(acute, kept * 2), repeated(acute, kept)},
        {"no marks", "plain caf\xc3\xa9 \xe2\x9c\x93", "plain caf\xc3\xa9 \xe2\x9c\x93"},
        // Of the format characters that are characters of their own, a run keeps a few, and none of its marks
        // after them.
        {"directional marks", "e" + repeated(ltr_mark, 32) + "x",
         "e" + repeated(ltr_mark, most_apart_in_mark_run) + "x"},
        {"marks among word joiners", "e" + repeated(acute + word_joiner, 16) + "x",
         "e" + repeated(acute + word_joiner, most_apart_in_mark_run) + acute + "x"},
        {"a few are all shown", "a" + ltr_mark + " b" + repeated(word_joiner, most_apart_in_mark_run),
         "a" + ltr_mark + " b" + repeated(word_joiner, most_apart_in_mark_run)},
        {"tags are parts of their flag", scotland + scotland, scotland + scotland},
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

}  // namespace
}  // namespace qor
