#pragma once

#include <string>
#include <string_view>

namespace qor {

// The one way a failure reaches the user: "QOR-dialogs: MESSAGE" and a newline on standard error, in one
// write, so that a script that collects stderr never sees two failures interleaved. The message is shown as
// one_line shows it: whatever argument or value it quotes, it is one line, and nothing in it acts on the
// terminal.
void report_failure(std::string_view message);

// The text on one line as it reads: control characters shown as escapes (\n, \t, \r, \e for escape, \xHH for
// the others and for each byte that is not UTF-8), as are the invisible characters that end a line or change the
// direction of what follows (\uHHHH); letters of every script and all else stay as they are.
std::string one_line(std::string_view text);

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
