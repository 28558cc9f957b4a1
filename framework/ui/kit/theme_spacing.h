#pragma once
// The theme numbers the kit's fluent setters measure with.
#include <cstddef>

#include "framework/ui/theme/theme.h"

namespace vesk_ui::kit {

// Entry `index` of the theme's spacing scale (4, 8, 16, 24 in the built-in theme); an index past
// the end takes the last entry.
float spacing(const theme::Theme& theme, std::size_t index);

}  // namespace vesk_ui::kit
