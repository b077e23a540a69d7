#include "driver/library_streams.h"

#include "cli/report.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace qor {
namespace {

// Where the libraries' own writes to standard output go.
int library_output(bool shown)
{
    return shown ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3) : open("/dev/null", O_WRONLY | O_CLOEXEC);
}

void keep_answer_apart(bool shown)
{
    std::fflush(stdout);
    const int answer = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (answer < 0)
        return;
    const int libraries = library_output(shown);
    if (libraries < 0 || dup2(libraries, STDOUT_FILENO) < 0) {
        close(answer);
        if (libraries >= 0)
            close(libraries);
        return;
    }
    close(libraries);
    set_answer_stream(answer);
}

void print_to_standard_error(const char* text)
{
    std::fputs(text, stderr);
}

void print_nowhere(const char*) {}

// NOTE: Fontconfig says on standard error, with its own fprintf, that a locale's language is not one it knows
// ("LANG=garbage", and the whole of a LANG of 100 KB), the first time anything asks it for fonts; the languages
// it reads are kept from then on.
void read_font_languages_quietly()
{
    std::fflush(stderr);
    const int kept = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (kept >= 0 && null_fd >= 0 && dup2(null_fd, STDERR_FILENO) >= 0) {
        FcStrSetDestroy(FcGetDefaultLangs());
        dup2(kept, STDERR_FILENO);
    }
    if (null_fd >= 0)
        close(null_fd);
    if (kept >= 0)
        close(kept);
}

}  // namespace

void keep_streams_to_ourselves(bool library_messages_shown)
{
    keep_answer_apart(library_messages_shown);
    // NOTE: GLib writes its debugging and informational messages to standard output otherwise.
    g_log_writer_default_set_use_stderr(TRUE);
    g_set_print_handler(library_messages_shown ? print_to_standard_error : print_nowhere);
    if (!library_messages_shown)
        read_font_languages_quietly();
}

}  // namespace qor
