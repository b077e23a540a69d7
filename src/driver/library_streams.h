#pragma once

namespace qor {

// Standard output carries the answer alone and standard error the program's own lines, whatever the environment
// asks of the libraries: the caller's standard output is kept for the answer and the libraries given another in
// its place, standard error when their messages are asked for (QOR_TOOLKIT_MESSAGES), else none; GLib's messages
// of every level are written to standard error; Fontconfig reads the languages of the locale without a word about
// those it does not know. Call once, before any library starts.
void keep_streams_to_ourselves(bool library_messages_shown);

}  // namespace qor
