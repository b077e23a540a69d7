/*
 * Checks that a message stays on one line whatever it quotes. one_line replaces controls, stray
 * bytes and characters that would break or reorder the line with visible escapes; report_failure
 * prints the result after the program's name and ends it with a newline.
 */
#include "cli/report.h"

#include <gtest/gtest.h>

#include <string>

namespace qor {
namespace {

TEST(OneLine, ShowsControlsAndStrayBytesAsEscapesAndKeepsTheRest)
{
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain", "unknown option --bogus", "unknown option --bogus"},
        {"lines and tabs", "a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"a terminal's title", "--\x1b]0;owned\x07", "--\\e]0;owned\\x07"},
        {"other controls", std::string("\x01\x1f\x7f", 3) + std::string(1, '\0'), "\\x01\\x1f\\x7f\\x00"},
        {"bytes that are not UTF-8", "caf\xe9 \xff\xfe \xc3", "caf\\xe9 \\xff\\xfe \\xc3"},
        {"an overlong form", "\xc0\xaf", "\\xc0\\xaf"},
        {"letters of every script", "caf\xc3\xa9 \xe6\xbc\xa2 \xd7\xa9 \xf0\x9f\x98\x80 \\n",
         "caf\xc3\xa9 \xe6\xbc\xa2 \xd7\xa9 \xf0\x9f\x98\x80 \\n"},
        {"controls of eight bits",
         "\xc2\x9b"
         "31m",
         "\\u009b31m"},
        {"what ends a line or turns the text around",
         "a\xe2\x80\xa8"
         "b\xe2\x80\xae"
         "c\xe2\x81\xa6",
         "a\\u2028b\\u202ec\\u2066"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A backslash already in the text is not doubled, so the result is for reading and cannot
        // be turned back.
        EXPECT_EQ(one_line(c.text), c.shown);
    }
}

TEST(ReportFailure, IsOneLineWhateverItQuotes)
{
    ::testing::internal::CaptureStderr();
    report_failure("invalid number for --width: 1\n2\xff");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "QOR-dialogs: invalid number for --width: 1\\n2\\xff\n");
}

}  // namespace
}  // namespace qor
