/*
 * Checks the small helpers that turn command-line text and toolkit responses into what a dialog
 * shows, prints and returns. Each test hands literal values straight to one function and compares
 * the result, so the cases share no state and may run in any order. They cover unescaping, markup
 * testing, the exit status for a response, the fallback for a button's label and the joining of
 * printed values.
 */
#include "dialogs/answer.h"
#include "dialogs/text.h"
#include "dialogs/window.h"

#include <gtest/gtest.h>
#include <gtkmm/dialog.h>

namespace qor {
namespace {

TEST(UnescapeText, ReplacesOnlyItsThreeEscapes)
{
    // The literals are escaped once more for C++: "a\\nb" is the four characters a, backslash, n,
    // b. Three backslashes and an n give one backslash from the pair, then a newline from what is
    // left.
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
        // raw() compares bytes; comparing a Glib::ustring itself goes by the locale's collation.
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

TEST(StatusForResponse, OnlyOkAndYesAccept)
{
    EXPECT_EQ(status_for_response(Gtk::RESPONSE_OK), ExitStatus::Ok);
    EXPECT_EQ(status_for_response(Gtk::RESPONSE_YES), ExitStatus::Ok);
    EXPECT_EQ(status_for_response(timeout_response), ExitStatus::Timeout);
    // The int{} conversions give the list one element type, without which the enumerators and the
    // plain 0, 4 and 6 could not share it.
    for (const int declined : {int{Gtk::RESPONSE_NO}, int{Gtk::RESPONSE_CANCEL}, int{Gtk::RESPONSE_DELETE_EVENT},
                               int{Gtk::RESPONSE_CLOSE}, int{Gtk::RESPONSE_NONE}, 0, 4, 6})
        EXPECT_EQ(status_for_response(declined), ExitStatus::Cancel) << declined;
}

TEST(ButtonLabel, FallsBackOnlyWhenEmpty)
{
    EXPECT_EQ(button_label("", "_OK"), "_OK");
    EXPECT_EQ(button_label("Continue", "_OK"), "Continue");
    // A single space is a label that was given; only the empty string falls back.
    EXPECT_EQ(button_label(" ", "_OK"), " ");
}

TEST(JoinWithSeparator, PutsTheSeparatorOnlyBetweenValues)
{
    using Values = std::vector<std::string>;
    EXPECT_EQ(join_with_separator(Values{}, "|"), "");
    EXPECT_EQ(join_with_separator(Values{"x"}, "|"), "x");
    EXPECT_EQ(join_with_separator(Values{"x", "y", "z"}, "|"), "x|y|z");
    // Empty values still count: two of them leave one separator between them.
    EXPECT_EQ(join_with_separator(Values{"", ""}, "|"), "|");
    EXPECT_EQ(join_with_separator(Values{"a", "b"}, ""), "ab");
    EXPECT_EQ(join_with_separator(Values{"a", "b"}, "\\n"), "a\\nb");  // taken literally, never unescaped
    // The byte 0xff is never valid UTF-8, yet it must come through unchanged, as in a file name.
    EXPECT_EQ(join_with_separator(Values{"/a\xff", "/b"}, ":"), "/a\xff:/b");
}

}  // namespace
}  // namespace qor
