/*
 * Checks how command lines are read, at two levels. The CommandLineProgram tests start the built
 * program as a child process and compare its standard output, standard error and exit status
 * exactly, so they pin message wording and the choice of stream. The ScanArguments tests call
 * scan_arguments in-process and look at the DialogOptions it fills in. The usage text is held
 * against a golden file directly and again through the program's output, so a change to it has to
 * reach that file too.
 */
#include "cli/command_line.h"
#include "cli/usage.h"

#include "support/child_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qor {
namespace {

using test::ChildOutcome;
using test::ChildRequest;
using test::program_path;
using test::run_child;

// A file that cannot be opened throws nothing here and reads as an empty string, so a wrong
// QOR_TEST_DATA_DIR shows up as a mismatch in the comparisons that use the result.
std::string golden_usage()
{
    // Binary mode keeps line endings as stored, which the byte-for-byte comparison relies on.
    std::ifstream file(std::string(QOR_TEST_DATA_DIR) + "/usage.txt", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// No display of any kind: none of these command lines may need one.
ChildOutcome run_without_display(std::vector<std::string> arguments)
{
    ChildRequest request;
    // The program path takes the argv[0] place, so the arguments of a case start with the first
    // word after the program name.
    request.argv = {program_path()};
    request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
    request.environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
    request.limit = std::chrono::seconds(10);
    return run_child(request);
}

TEST(UsageText, MatchesTheGoldenFileByteForByte)
{
    EXPECT_EQ(std::string(usage_text), golden_usage());
}

// One run of the program and the exact bytes and status expected back. Both streams are stated, so
// text sent to the wrong one fails on each of them.
struct ProgramCase {
    std::vector<std::string> arguments;
    std::string out;
    std::string err;
    int status;
};

TEST(CommandLineProgram, AnswersAndRefusesWithoutADisplay)
{
    const std::string usage = golden_usage();
    // The expected error is one line: error("unknown option --") gives "QOR-dialogs: unknown
    // option --" and a newline.
    const auto error = [](const std::string& message) { return "QOR-dialogs: " + message + "\n"; };
    // Arguments are judged left to right, and the first one that settles the outcome ends the
    // scan: "--help --bogus" prints the usage with status 0, while "--bogus --help" is refused
    // with 255. A line that chooses no dialog gets the usage on standard error. "--text --info" is
    // such a line, because "--info" is consumed as the text. "--info --entry" fails for naming two
    // different dialogs, but "--info --entry=1" fails earlier, on the attached value.
    const std::vector<ProgramCase> cases = {
        {{}, "", usage, 255},
        {{"--help"}, usage, "", 0},
        {{"--usage"}, usage, "", 0},
        {{"--help-all"}, usage, "", 0},
        {{"--help", "--bogus"}, usage, "", 0},
        {{"--info", "--text", "hi", "--help"}, usage, "", 0},
        {{"--bogus", "--help"}, "", error("unknown option --bogus"), 255},
        {{"--version"}, "QOR-dialogs\n", "", 0},
        {{"--version=3"}, "QOR-dialogs\n", "", 0},
        {{"--text", "--info"}, "", usage, 255},
        {{"row", "-", "--", "-x", ""}, "", usage, 255},
        {{"--info", "--title"}, "", error("option --title requires a value"), 255},
        {{"--info", "--no-wrap="}, "", error("option --no-wrap does not take a value"), 255},
        {{"--info", "--entry=1"}, "", error("option --entry does not take a value"), 255},
        {{"--info", "--entry"}, "", error("only one dialog type can be given"), 255},
        {{"--info", "--width", "12px"}, "", error("invalid number for --width: 12px"), 255},
        {{"--info", "--width="}, "", error("invalid number for --width: "), 255},
        {{"--info", "--height", "12 "}, "", error("invalid number for --height: 12 "), 255},
        {{"--info", "--width", "99999999999"}, "", error("invalid number for --width: 99999999999"), 255},
        {{"--scale", "--value", "2,5"}, "", error("invalid number for --value: 2,5"), 255},
        {{"--list", "--print-column", "All"}, "", error("invalid value for --print-column: All"), 255},
        {{"--list", "--print-column", "0"}, "", error("invalid value for --print-column: 0"), 255},
        {{"--list", "--print-column=-1"}, "", error("invalid value for --print-column: -1"), 255},
        {{"--list", "--print-column="}, "", error("invalid value for --print-column: "), 255},
        {{"--info", "--Title", "x"}, "", error("unknown option --Title"), 255},
        {{"--info", "--tit", "x"}, "", error("unknown option --tit"), 255},
        {{"--info", "--=x"}, "", error("unknown option --"), 255},
        {{"--info", "--window-icon"}, "", error("option --window-icon requires a value"), 255},
        // The first fault in argument order wins.
        {{"--width", "x", "--bogus"}, "", error("invalid number for --width: x"), 255},
        {{"--bogus", "--width", "x"}, "", error("unknown option --bogus"), 255},
        // What the message quotes is on its one line, and acts on no terminal.
        {{"--info", "--a\nb"}, "", error("unknown option --a\\nb"), 255},
        {{"--scale", "--value", "1\n2"}, "", error("invalid number for --value: 1\\n2"), 255},
        {{"--info", "--timeout=1\n"}, "", error("invalid number for --timeout: 1\\n"), 255},
        {{"--info", "--\x1b]0;x\x07"}, "", error("unknown option --\\e]0;x\\x07"), 255},
        {{"--info", "--caf\xc3\xa9\xff"}, "", error("unknown option --caf\xc3\xa9\\xff"), 255},
    };
    for (const ProgramCase& c : cases) {
        // Brackets make argument boundaries and empty arguments visible: the row ending in "-x"
        // and "" reads "arguments: [row] [-] [--] [-x] []".
        std::string trace = "arguments:";
        for (const auto& argument : c.arguments)
            trace += " [" + argument + "]";
        SCOPED_TRACE(trace);
        const ChildOutcome outcome = run_without_display(c.arguments);
        // EXPECT rather than ASSERT, so one run reports differences in both streams and the
        // status, and the remaining cases still run.
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(outcome.exit_status, c.status);
    }
}

// Whatever keeps the display from opening, the one line names the display and says why; the refusals of a
// running server are tested end to end.
TEST(CommandLineProgram, NoDisplayIsAnErrorNotADecline)
{
    // An environment per case, with nullopt for a variable that has no value there. The third
    // display name carries a newline, an escape and a bell, and the message must show them as \n,
    // \e and \x07 on its single line.
    const struct {
        std::optional<std::string> display, wayland_display, backend;
        const char* err;
    } cases[] = {
        {":7319", std::nullopt, "x11", "QOR-dialogs: cannot open display :7319: no display server answers there\n"},
        {"no-such-display", std::nullopt, "x11",
         "QOR-dialogs: cannot open display no-such-display: not the name of an X display\n"},
        {":1\n2\x1b]0;x\a", std::nullopt, "x11",
         "QOR-dialogs: cannot open display :1\\n2\\e]0;x\\x07: not the name of an X display\n"},
        {std::nullopt, "qor-nobody-here", "wayland",
         "QOR-dialogs: cannot open display qor-nobody-here: no Wayland compositor answers there\n"},
        {std::nullopt, std::nullopt, std::nullopt,
         "QOR-dialogs: cannot open display: neither DISPLAY nor WAYLAND_DISPLAY names one\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        ChildRequest request;
        // This command line is valid, so scanning succeeds and the run gets as far as opening the
        // display.
        request.argv = {program_path(), "--question", "--text", "Proceed?"};
        // GDK_BACKEND selects the window system GDK tries, which decides whether the message
        // speaks of an X display or a Wayland compositor.
        request.environment = {
            {"DISPLAY", c.display}, {"WAYLAND_DISPLAY", c.wayland_display}, {"GDK_BACKEND", c.backend}};
        const ChildOutcome outcome = run_child(request);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.exit_status, 255);
    }
}

// Takes the arguments without a program name. The vector is gone once this returns, but the
// characters its views point to are string literals in these tests and outlive the result.
ScanResult scan(std::vector<std::string_view> arguments)
{
    return scan_arguments(arguments);
}

TEST(ScanArguments, DefaultsMatchWhatScriptsExpect)
{
    const ScanResult result = scan({"--list"});
    // ASSERT leaves the test here on any other outcome, so the options are not examined after a
    // refusal.
    ASSERT_EQ(result.outcome, ScanResult::Outcome::Options);
    const DialogOptions& o = result.options;
    EXPECT_EQ(o.kind, DialogKind::List);
    // Pins the number behind the enumerator: adding a kind ahead of List would shift it and fail
    // here.
    EXPECT_EQ(static_cast<int>(o.kind), 8);
    EXPECT_EQ(o.width, -1);
    EXPECT_EQ(o.height, -1);
    EXPECT_EQ(o.timeout, 0);
    EXPECT_EQ(o.print_column, 1);
    // Tells the default column 1 apart from a 1 given on the command line.
    EXPECT_FALSE(o.print_column_given);
    EXPECT_EQ(o.separator, "|");
    EXPECT_EQ(o.value, 0);
    EXPECT_EQ(o.min_value, 0);
    EXPECT_EQ(o.max_value, 100);
    EXPECT_EQ(o.step, 1);
    EXPECT_TRUE(o.rows.empty());
}

TEST(ScanArguments, ValuesAttachedOrFollowing)
{
    // Only the first "=" separates name from value, so "--text=a=b" gives "a=b". "--title="
    // already has its value, the empty string, and leaves "next" to become a row. Numbers may have
    // leading blanks, a plus sign or an exponent: " -3e1" is -30. A trailing blank is refused, as
    // "12 " is for --height above.
    const ScanResult result = scan({"--text=a=b", "--title=", "next", "--ok-label", "--cancel-label", "--entry",
                                    "--width", "+12", "--value=2.5", "--min-value", " -3e1", "--timeout", " 7"});
    ASSERT_EQ(result.outcome, ScanResult::Outcome::Options);
    const DialogOptions& o = result.options;
    EXPECT_EQ(o.text, "a=b");
    EXPECT_EQ(o.title, "");
    EXPECT_EQ(o.ok_label, "--cancel-label");  // a following value is taken whatever it looks like
    EXPECT_EQ(o.kind, DialogKind::Entry);
    EXPECT_EQ(o.width, 12);
    // Exact comparison works because 2.5 and -30 have exact binary floating-point forms.
    EXPECT_EQ(o.value, 2.5);
    EXPECT_EQ(o.min_value, -30);
    EXPECT_EQ(o.timeout, 7);
    EXPECT_EQ(o.rows, std::vector<Glib::ustring>{"next"});
}

TEST(ScanArguments, RepeatableOptionsCollectInOrderAndOthersReplace)
{
    // The second "--list" is accepted because it repeats the same dialog.
    const ScanResult result =
        scan({"--list", "--column", "A", "--title", "one", "--column=B", "--hide-column", "2", "--hide-column=-4",
              "--file-filter", "x", "--file-filter", "y", "--title", "two", "--list", "--print-column", "ALL"});
    ASSERT_EQ(result.outcome, ScanResult::Outcome::Options);
    const DialogOptions& o = result.options;
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(o.columns, (std::vector<Glib::ustring>{"A", "B"}));
    EXPECT_EQ(o.hide_columns, (std::vector<int>{2, -4}));
    EXPECT_EQ(o.file_filters, (std::vector<Glib::ustring>{"x", "y"}));
    EXPECT_EQ(o.title, "two");
    // "ALL" is stored as 0, although a typed "0" is refused and so is "All".
    EXPECT_EQ(o.print_column, 0);
    EXPECT_TRUE(o.print_column_given);
}

TEST(ScanArguments, FlagsNeverConsumeAndIgnoredOptionsDo)
{
    // "--pulsate" takes no value, so "5" becomes a row, whereas "--display" swallows ":3". "--"
    // does not end the options: it is a row itself, and "--class=x" after it is still read as an
    // option. Single-dash words and the empty string are rows too.
    const ScanResult result =
        scan({"--progress", "--pulsate", "5", "--display", ":3", "--modal", "-", "--", "--class=x", "-v", ""});
    ASSERT_EQ(result.outcome, ScanResult::Outcome::Options);
    EXPECT_TRUE(result.options.pulsate);
    EXPECT_EQ(result.options.rows, (std::vector<Glib::ustring>{"5", "-", "--", "-v", ""}));
}

TEST(ScanArguments, EveryFlagOfTheTableSwitchesItsField)
{
    // Pairs each flag with a pointer to its member, so one loop can check them all; a new flag
    // needs a row here to be covered.
    const struct {
        std::string_view name;
        bool DialogOptions::*field;
    } flags[] = {
        {"--no-wrap", &DialogOptions::no_wrap},     {"--no-markup", &DialogOptions::no_markup},
        {"--pulsate", &DialogOptions::pulsate},     {"--auto-close", &DialogOptions::auto_close},
        {"--auto-kill", &DialogOptions::auto_kill}, {"--no-cancel", &DialogOptions::no_cancel},
        {"--save", &DialogOptions::save},           {"--directory", &DialogOptions::directory},
        {"--multiple", &DialogOptions::multiple},   {"--confirm-overwrite", &DialogOptions::confirm_overwrite},
        {"--hide-text", &DialogOptions::hide_text}, {"--checklist", &DialogOptions::checklist},
        {"--radiolist", &DialogOptions::radiolist}, {"--hide-header", &DialogOptions::hide_header},
    };
    for (const auto& flag : flags) {
        SCOPED_TRACE(flag.name);
        // The scan accepts a flag whatever the dialog, so "--info" serves even for flags such as
        // "--multiple".
        const ScanResult result = scan({"--info", flag.name});
        ASSERT_EQ(result.outcome, ScanResult::Outcome::Options);
        EXPECT_TRUE(result.options.*flag.field);
        // Without the flag the field must be false, which shows that the flag itself switched it
        // on.
        const ScanResult untouched = scan({"--info"});
        EXPECT_FALSE(untouched.options.*flag.field);
    }
}

TEST(ScanArguments, EveryDialogOptionSetsItsKind)
{
    const std::pair<std::string_view, DialogKind> kinds[] = {
        {"--info", DialogKind::Info},         {"--warning", DialogKind::Warning},
        {"--error", DialogKind::Error},       {"--question", DialogKind::Question},
        {"--progress", DialogKind::Progress}, {"--file-selection", DialogKind::FileSelection},
        {"--entry", DialogKind::Entry},       {"--list", DialogKind::List},
        {"--scale", DialogKind::Scale},
    };
    for (const auto& [name, kind] : kinds) {
        SCOPED_TRACE(name);
        // Naming the same dialog twice is allowed; only a different second one is refused.
        const ScanResult result = scan({name, name});
        ASSERT_EQ(result.outcome, ScanResult::Outcome::Options);
        EXPECT_EQ(result.options.kind, kind);
    }
}

}  // namespace
}  // namespace qor
