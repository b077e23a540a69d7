#pragma once

#include <string>

namespace qor {

// The parent application's look, in the order it builds up: GTK's theme, the settings file, the stylesheets
// on top of the theme, then the icons. Only when the toolkit has a default screen; it never fails the run.
void apply_appearance(const std::string& base_dir);

}  // namespace qor
