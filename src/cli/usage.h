#pragma once

#include <string_view>

namespace qor {

// Written whole, in one write, to standard output for --help and to standard error when no dialog is named.
extern const std::string_view usage_text;

}  // namespace qor
