#include "driver/driver.h"

#include "appearance/appearance.h"
#include "cli/command_line.h"
#include "cli/report.h"
#include "cli/usage.h"
#include "dialogs/builtin_texts.h"
#include "dialogs/entry_dialog.h"
#include "dialogs/file_selection_dialog.h"
#include "dialogs/list_dialog.h"
#include "dialogs/message_dialog.h"
#include "dialogs/scale_dialog.h"
#include "driver/toolkit.h"
#include "progress/progress_dialog.h"

#include <glibmm/error.h>
#include <gtkmm/main.h>

#include <cerrno>
#include <exception>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace qor {
namespace {

// Usage and version go out in one write each, so that a reader never sees half of them.
int print_whole(int fd, std::string_view text, ExitStatus status)
{
    if (!write_fully(fd, text) && fd == STDOUT_FILENO) {
        report_failure(std::string("cannot write to standard output: ") + error_text(errno));
        return static_cast<int>(ExitStatus::Error);
    }
    return static_cast<int>(status);
}

// A command line that asks for no dialog, or asks wrongly, is answered before the toolkit starts.
int answer_without_dialog(const ScanResult& scan)
{
    switch (scan.outcome) {
    case ScanResult::Outcome::Usage:
        return print_whole(STDOUT_FILENO, usage_text, ExitStatus::Ok);
    case ScanResult::Outcome::Version:
        return print_whole(STDOUT_FILENO, "QOR-dialogs\n", ExitStatus::Ok);
    case ScanResult::Outcome::NoDialog:
        return print_whole(STDERR_FILENO, usage_text, ExitStatus::Error);
    case ScanResult::Outcome::Error:
    case ScanResult::Outcome::Options:
        break;
    }
    report_failure(scan.message);
    return static_cast<int>(ExitStatus::Error);
}

// What the options cannot make a dialog of their kind from, found before any runner builds one.
std::optional<std::string> option_fault(const DialogOptions& options)
{
    switch (options.kind) {
    case DialogKind::Entry:
        return entry_text_fault(options);
    case DialogKind::List:
        return list_column_fault(options);
    case DialogKind::Scale:
        return scale_numbers_fault(options);
    default:
        return std::nullopt;
    }
}

// The toolkit, the appearance and the dialog, inside the one scope that turns whatever escapes them into
// a message and the error status.
ExitStatus run_with_toolkit(char* program_name, const DialogOptions& options, const ProgramContext& context,
                            const RunContext& run)
{
    try {
        const std::string unloadable = unloadable_locale();
        std::string display_failure;
        const std::unique_ptr<Gtk::Main> toolkit = start_toolkit(program_name, &display_failure);
        if (!toolkit) {
            report_failure(display_failure);
            return ExitStatus::Error;
        }
        bind_text_domain(context.locale_dir);
        // The toolkit's own warning about it stays off standard error; what it means for the user is said
        // once, where it changes what they see.
        if (!unloadable.empty() && asks_for_a_translated_language())
            report_failure("the locale " + unloadable +
                           " is not installed: the dialog's own titles and buttons are shown in English");
        apply_appearance(context.base_dir);
        return run_dialog(options, run);
    } catch (const Glib::Error& error) {
        report_failure(error.what().raw());
    } catch (const std::exception& error) {
        report_failure(error.what());
    } catch (...) {
        report_failure("unexpected internal error");
    }
    return ExitStatus::Error;
}

}  // namespace

void reserve_standard_streams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1)
            continue;
        // Read-only even for the output streams: a write to a stream the caller closed must still fail.
        const int null_fd = open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
        if (null_fd >= 0 && null_fd != fd) {
            dup2(null_fd, fd);
            close(null_fd);
        }
    }
}

ExitStatus run_dialog(const DialogOptions& options, const RunContext& run)
{
    if (const std::optional<std::string> fault = option_fault(options)) {
        report_failure(*fault);
        return ExitStatus::Error;
    }
    switch (options.kind) {
    case DialogKind::Info:
    case DialogKind::Warning:
    case DialogKind::Error:
    case DialogKind::Question:
        return run_message_dialog(options);
    case DialogKind::Progress:
        return run_progress_dialog(options, run.started_by);
    case DialogKind::FileSelection:
        return run_file_selection_dialog(options);
    case DialogKind::Entry:
        return run_entry_dialog(options);
    case DialogKind::List:
        return run_list_dialog(options);
    case DialogKind::Scale:
        return run_scale_dialog(options);
    case DialogKind::None:
        break;
    }
    return ExitStatus::Error;
}

int run_program(int argc, char** argv, const ProgramContext& context)
{
    // First of all, while the script that started us is most likely still our parent: by the time the
    // user cancels it may have exited, and our parent is then whoever adopted us, which must never get
    // the signal that --auto-kill means for the script.
    const RunContext run{.started_by = getppid()};

    const ScanResult scan = scan_command_line(argc, argv);
    if (scan.outcome != ScanResult::Outcome::Options)
        return answer_without_dialog(scan);

    reserve_standard_streams();
    return static_cast<int>(run_with_toolkit(argv[0], scan.options, context, run));
}

}  // namespace qor
