#include "dialogs/answer.h"

#include "cli/report.h"

#include <gtkmm/dialog.h>

#include <cerrno>
#include <cstdio>

namespace qor {

ExitStatus status_for_response(int response)
{
    switch (response) {
    case Gtk::RESPONSE_OK:
    case Gtk::RESPONSE_YES:
        return ExitStatus::Ok;
    case timeout_response:
        return ExitStatus::Timeout;
    default:
        return ExitStatus::Cancel;
    }
}

std::string join_with_separator(const std::vector<std::string>& values, const Glib::ustring& separator)
{
    std::string joined;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            joined += separator.raw();
        joined += values[i];
    }
    return joined;
}

ExitStatus print_answer(const DialogResult& result)
{
    if (!result.answer)
        return result.status;
    // What the libraries left in the buffer goes where they write, before the answer goes out.
    std::fflush(stdout);
    if (!write_fully(answer_stream(), *result.answer + '\n')) {
        report_failure(std::string("cannot write the answer: ") + error_text(errno));
        return ExitStatus::Error;
    }
    return result.status;
}

}  // namespace qor
