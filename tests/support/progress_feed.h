#pragma once

#include "progress/progress_dialog.h"

#include <string>

namespace qor::test {

// One line as a slice of its own, or, for null, the end of input: what applying every line on its own shows.
inline void handle_progress_line(ProgressHandles& handles, const std::string* line)
{
    if (line == nullptr) {
        handles.end_of_input();
        return;
    }
    handles.take_line(*line);
    handles.end_slice();
}

}  // namespace qor::test
