#pragma once
// The theme a product root hands to its UI and its hosted worlds: the root's own theme (or the
// built-in one) with the theme source's role styles merged in, the entries for the best-matching
// locale last, and the root's logical size recorded for the fluid type scale.
#include <map>
#include <string>

#include "framework/ui/theme/theme.h"

namespace vesk_app {

struct ProductRoot;

// Role styles by role key ("card", "vesk.surface.card", "app.surface.card" all name card), those
// for every locale and those for a locale key ("en", "en-GB", "zh-Hant", ...).
struct ThemeSource {
  std::map<std::string, vesk_ui::theme::RoleStyle> general;
  std::map<std::string, std::map<std::string, vesk_ui::theme::RoleStyle>> by_locale;

  // Whether a locale change can change the built theme.
  bool locale_dependent() const { return !by_locale.empty(); }
};

// The locale entries whose key matches `locale_tag` most specifically (the first such key in
// order on a tie), or none.
const std::map<std::string, vesk_ui::theme::RoleStyle>* best_locale_entries(const ThemeSource& source,
                                                                             std::string_view locale_tag);

vesk_ui::theme::Theme build_host_theme(const ProductRoot& root);

}  // namespace vesk_app
