#pragma once

#include "cli/dialog_options.h"

#include <glibmm/ustring.h>

#include <optional>
#include <string>
#include <vector>

namespace qor {

// The response a dialog gets when --timeout runs out; no toolkit control emits it.
constexpr int timeout_response = 5;

struct DialogResult {
    ExitStatus status = ExitStatus::Cancel;
    std::optional<std::string> answer{};  // the line to print, without its newline
    bool operator==(const DialogResult&) const = default;
};

// OK and Yes accept, the timeout response times out, everything else (No, Cancel, closed) declines.
ExitStatus status_for_response(int response);

// The values with the separator between them; answers of several values are built this way.
std::string join_with_separator(const std::vector<std::string>& values, const Glib::ustring& separator);

// Writes the answer line, if any, and flushes. A write that fails turns the result into an error.
ExitStatus print_answer(const DialogResult& result);

}  // namespace qor
