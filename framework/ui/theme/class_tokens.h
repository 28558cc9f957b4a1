#pragma once
// Class tokens: a theme's own role styles first, then the built-in tokens built for that theme.
#include <string_view>
#include <variant>

#include "framework/ui/theme/theme.h"

namespace vesk_ui::theme {

// Absent, a role style held by the theme's map, or one built for a built-in token.
struct RoleStyleRef {
  std::variant<std::monostate, const RoleStyle*, RoleStyle> value;
  const RoleStyle* get() const {
    if (const auto* borrowed = std::get_if<const RoleStyle*>(&value)) return *borrowed;
    return std::get_if<RoleStyle>(&value);
  }
  explicit operator bool() const { return value.index() != 0; }
  bool is_borrowed() const { return value.index() == 1; }
};

// The theme's map byte for byte and untrimmed first, then the trimmed name among the built-ins.
RoleStyleRef lookup_class_token(const Theme& theme, std::string_view name);
// The built-in token's style, built with the theme's palette and steps; none for other names.
std::optional<RoleStyle> built_in_token(const Theme& theme, std::string_view trimmed_name);

}  // namespace vesk_ui::theme
