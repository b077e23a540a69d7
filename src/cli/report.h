#pragma once

#include <string>
#include <string_view>

namespace qor {

// The one way a failure reaches the user: "QOR-dialogs: MESSAGE" and a newline on standard error, in one
// write, so that a script that collects stderr never sees two failures interleaved.
void report_failure(std::string_view message);

// The system's description of an errno value, in English whatever the user's language: it ends failure
// messages, which stay the same in every locale so that scripts can match them.
std::string error_text(int error_number);

// Where the answer goes: the caller's standard output, which the driver may have moved to another descriptor
// so that nothing but the answer ever reaches it.
int answer_stream();
void set_answer_stream(int fd);

// Writes all of the text, retrying interrupted and partial writes; false when the descriptor refuses it.
bool write_fully(int fd, std::string_view text);

}  // namespace qor
