/*
 * Checks what the list dialog settles from its options alone: whether the columns can make a list,
 * how a fault is reported, and which column is printed. list_column_fault gives the bare message;
 * run_dialog puts the program's name before it, writes it to standard error and returns the error
 * status. printed_column gives a column number counted from 1, or 0 for all columns.
 */
#include "dialogs/list_dialog.h"

#include "driver/driver.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

TEST(ListChecks, ColumnsThatCannotMakeAListAreRefused)
{
    // A missing column is reported ahead of the toggle rule: a check list with no column at all
    // gets the --column message, one with a single column the other.
    const struct {
        const char* name;
        DialogOptions options;
        // No value means that the columns are accepted.
        std::optional<std::string> fault;
    } cases[] = {
        {"no column", DialogOptions{.kind = DialogKind::List, .rows = {"a", "b"}}, "--list requires --column"},
        {"no column, check list", DialogOptions{.kind = DialogKind::List, .checklist = true},
         "--list requires --column"},
        {"check list, one column", DialogOptions{.kind = DialogKind::List, .columns = {"Pick"}, .checklist = true},
         "--checklist/--radiolist need a toggle column followed by at least one more"},
        {"radio list, one column", DialogOptions{.kind = DialogKind::List, .columns = {"Pick"}, .radiolist = true},
         "--checklist/--radiolist need a toggle column followed by at least one more"},
        {"plain, one column", DialogOptions{.kind = DialogKind::List, .columns = {"A"}}, std::nullopt},
        {"check list, two columns",
         DialogOptions{.kind = DialogKind::List, .columns = {"Pick", "Item"}, .checklist = true}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list_column_fault(c.options), c.fault);
    }
}

// The checks come before anything of the toolkit is touched: this binary never starts GTK.
TEST(ListChecks, TheRunnerReportsAFaultAndReturnsTheErrorStatus)
{
    // The second case has a row as well as its one column, so the fault must come from the columns
    // and not from a lack of rows.
    const struct {
        DialogOptions options;
        const char* message;
    } cases[] = {
        {DialogOptions{.kind = DialogKind::List, .rows = {"a"}}, "QOR-dialogs: --list requires --column\n"},
        {DialogOptions{.kind = DialogKind::List, .columns = {"Pick"}, .radiolist = true, .rows = {"TRUE"}},
         "QOR-dialogs: --checklist/--radiolist need a toggle column followed by at least one more\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const ExitStatus status = run_dialog(c.options, RunContext{});
        const std::string err = ::testing::internal::GetCapturedStderr();
        // Both captures end before the expectations, since GoogleTest prints failures to standard
        // output and would otherwise lose them in the captured text.
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, ExitStatus::Error);
        EXPECT_EQ(err, c.message);
        // Answers go to standard output, so a caller that reads them must find nothing there after
        // a fault.
        EXPECT_EQ(out, "");
    }
}

TEST(ListChecks, ToggleListsPrintTheFirstTextColumnUnlessAColumnIsNamed)
{
    const struct {
        const char* name;
        DialogOptions options;
        // Column 1 of a check or radio list holds the toggle, so the default moves on to 2. A
        // column that was named is taken as it is: with print_column_given set, 1 prints the
        // toggle column and 0 stays 0.
        int printed;
    } cases[] = {
        {"plain", DialogOptions{.kind = DialogKind::List}, 1},
        {"plain, named", DialogOptions{.kind = DialogKind::List, .print_column = 3, .print_column_given = true}, 3},
        {"check list", DialogOptions{.kind = DialogKind::List, .checklist = true}, 2},
        {"radio list", DialogOptions{.kind = DialogKind::List, .radiolist = true}, 2},
        {"check list, 1 named",
         DialogOptions{.kind = DialogKind::List, .checklist = true, .print_column = 1, .print_column_given = true}, 1},
        {"check list, ALL",
         DialogOptions{.kind = DialogKind::List, .checklist = true, .print_column = 0, .print_column_given = true}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printed_column(c.options), c.printed);
    }
}

}  // namespace
}  // namespace qor
