/*
 * Runs short texts through is_valid_markup: plain and empty text pass, while a bare < or &, a tag
 * left open or a tag that Pango does not know makes the whole text invalid.
 */
#include "text/markup.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

TEST(IsValidMarkup, AcceptsPangoMarkupOnly)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"plain words", true},
        {"", true},
        {"Delete <b>3</b> files?", true},
        {"<span foreground='red'>x</span>", true},
        {"a < b", false},
        {"<b>unclosed", false},
        {"<bogus>x</bogus>", false},
        {"fish & chips", false},
        {"fish &amp; chips", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_valid_markup(c.text), c.valid);
    }
}

}  // namespace
}  // namespace qor
