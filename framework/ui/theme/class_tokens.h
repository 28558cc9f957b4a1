#pragma once
// Class tokens: a theme's own role styles first, then the built-in tokens built for that theme.
#include <string_view>
#include <variant>

#include "framework/ui/theme/theme.h"

namespace vesk_ui::theme {

// The built-in token's style, built with the theme's palette and steps; none for other names.
std::optional<RoleStyle> built_in_token(const Theme& theme, std::string_view trimmed_name);

}  // namespace vesk_ui::theme
