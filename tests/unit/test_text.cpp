#include "dialogs/text.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

TEST(UnescapeText, ReplacesOnlyItsThreeEscapes)
{
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"a\\nb", "a\nb"},
        {"a\\\\nb", "a\\nb"},           // the pair gives one backslash, the n stays
        {"tab\\there", "tab\there"},
        {"end\\", "end\\"},              // a lone trailing backslash is kept
        {"\\q", "\\q"},
        {"\\\\\\n", "\\\n"},
        {"\\\\\\", "\\\\"},
        {"", ""},
        {"caf\xc3\xa9\\n\xe2\x9c\x93", "caf\xc3\xa9\n\xe2\x9c\x93"},
        {"\\r\\0", "\\r\\0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(unescape_text(c.input).raw(), c.expected);
    }
}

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
