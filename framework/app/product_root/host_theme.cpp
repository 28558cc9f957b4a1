#include "framework/app/product_root/host_theme.h"

#include "framework/app/product_root/product_root.h"
#include "framework/app/product_root/ui_host.h"
#include "framework/text/fonts/face_matching.h"

namespace vesk_app {

const std::map<std::string, vesk_ui::theme::RoleStyle>* best_locale_entries(const ThemeSource& source,
                                                                             std::string_view locale_tag) {
  const std::map<std::string, vesk_ui::theme::RoleStyle>* best = nullptr;
  std::size_t best_specificity = 0;
  for (const auto& [key, entries] : source.by_locale) {
    const auto match = vesk_text::locale_matches(locale_tag, key, &entries);
    if (!match) continue;
    if (best == nullptr || match->specificity > best_specificity) {
      best = match->value;
      best_specificity = match->specificity;
    }
  }
  return best;
}

vesk_ui::theme::Theme build_host_theme(const ProductRoot& root) {
  vesk_ui::theme::Theme theme = root.own_theme ? vesk_ui::theme::Theme(*root.own_theme) : vesk_ui::theme::Theme();
  // Merged by the role a key names, so a locale entry replaces a general one however either spells
  // the role.
  std::map<std::string, const vesk_ui::theme::RoleStyle*> merged;
  const auto merge = [&](const std::map<std::string, vesk_ui::theme::RoleStyle>& entries) {
    for (const auto& [key, style] : entries) {
      const std::string_view role = vesk_ui::theme::parse_role_id(key);
      if (!role.empty()) merged.insert_or_assign(std::string(role), &style);
    }
  };
  merge(root.theme_source.general);
  if (const auto* local = best_locale_entries(root.theme_source, root_locale_tag(root))) merge(*local);
  for (const auto& [role, style] : merged) theme.role_styles.insert_or_assign(role, *style);
  theme.viewport = {root.logical_width, root.logical_height};
  return theme;
}

}  // namespace vesk_app
