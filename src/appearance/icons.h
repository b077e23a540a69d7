#pragma once

#include "appearance/theme_settings.h"

#include <string>

namespace qor {

// The parent application's image directory and folder icon theme for named icons, and its logo as
// the default icon of every window. Whatever is missing or damaged is left out silently.
void apply_icons(const ThemeSettings& settings, const std::string& base_dir);

}  // namespace qor
