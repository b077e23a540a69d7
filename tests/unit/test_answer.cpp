/*
 * Checks how a dialog's outcome becomes an answer: response ids turn into exit statuses, values
 * are joined into one string, and an empty button label gives way to the default one.
 */
#include "dialogs/answer.h"

#include "dialogs/window.h"

#include <gtest/gtest.h>
#include <gtkmm/dialog.h>

namespace qor {
namespace {

TEST(StatusForResponse, OnlyOkAndYesAccept)
{
    EXPECT_EQ(status_for_response(Gtk::RESPONSE_OK), ExitStatus::Ok);
    EXPECT_EQ(status_for_response(Gtk::RESPONSE_YES), ExitStatus::Ok);
    EXPECT_EQ(status_for_response(timeout_response), ExitStatus::Timeout);
    // GTK's own response ids are negative; 0, 4 and 6 lie outside them and count as declined too.
    for (const int declined : {int{Gtk::RESPONSE_NO}, int{Gtk::RESPONSE_CANCEL}, int{Gtk::RESPONSE_DELETE_EVENT},
                               int{Gtk::RESPONSE_CLOSE}, int{Gtk::RESPONSE_NONE}, 0, 4, 6})
        EXPECT_EQ(status_for_response(declined), ExitStatus::Cancel) << declined;
}

TEST(JoinWithSeparator, PutsTheSeparatorOnlyBetweenValues)
{
    using Values = std::vector<std::string>;
    EXPECT_EQ(join_with_separator(Values{}, "|"), "");
    EXPECT_EQ(join_with_separator(Values{"x"}, "|"), "x");
    EXPECT_EQ(join_with_separator(Values{"x", "y", "z"}, "|"), "x|y|z");
    // Two empty values still have one separator between them, so the result is not empty.
    EXPECT_EQ(join_with_separator(Values{"", ""}, "|"), "|");
    EXPECT_EQ(join_with_separator(Values{"a", "b"}, ""), "ab");
    EXPECT_EQ(join_with_separator(Values{"a", "b"}, "\\n"), "a\\nb");  // taken literally, never unescaped
    // The byte 0xff never occurs in valid UTF-8, so joining has to pass raw bytes through
    // unchanged.
    EXPECT_EQ(join_with_separator(Values{"/a\xff", "/b"}, ":"), "/a\xff:/b");
}

TEST(ButtonLabel, FallsBackOnlyWhenEmpty)
{
    EXPECT_EQ(button_label("", DefaultButton::Ok), "_OK");
    EXPECT_EQ(button_label("Continue", DefaultButton::Ok), "Continue");
    EXPECT_EQ(button_label(" ", DefaultButton::Ok), " ");
}

}  // namespace
}  // namespace qor
