// Element::with_theme_role and the per-thread text-role cache: a fresh element styled with one of
// a handful of roles costs one list search and one reference, and every such element shares one
// style block, which the node signatures then see as identical.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/ui/element/builder_caches.h"
#include "framework/ui/element/element.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui {
namespace {

using builder_caches::TextRoleCache;

std::string_view text_role_name(TextRoleIndex role) {
  switch (role) {
    case TextRoleIndex::App: return "app";
    case TextRoleIndex::Body: return "body";
    case TextRoleIndex::Label: return "label";
  }
  return "body";
}

bool names_role(const Style& style, std::string_view role) {
  const std::optional<RoleId>& current = style.theme_role();
  return current && current->text() == role;
}

// The cached style for `role` under `theme`, after dropping the styles of another theme.
std::optional<Style> cached_style(TextRoleCache& cache, const ThemeHandle& theme, std::string_view role) {
  if (cache.theme.get() != theme.get()) {
    cache.theme = theme;
    cache.styles.clear();
  }
  const auto found =
      std::find_if(cache.styles.begin(), cache.styles.end(), [&](const Style& style) { return names_role(style, role); });
  if (found == cache.styles.end()) return std::nullopt;
  return *found;
}

Style build_role_style(const theme::Theme& theme, std::string_view role) {
  Style style = Style::new_style_arc({});
  style.set_font_size(theme.text_style(role).size);
  theme::apply_role_fonts(theme.role_fonts, role, style);
  style.set_theme_role(RoleId::owned(std::string(role)));
  return style;
}

}  // namespace

Element Element::with_theme_role(Element element, TextRoleIndex index) {
  const std::string_view role = theme::parse_role_id(text_role_name(index));
  const ThemeHandle theme = theme::current_theme();
  Guarded<TextRoleCache>* cell = builder_caches::text_role_cache();

  if (element.style.shares_list_with(Style::shared_empty())) {
    std::optional<Style> style;
    if (cell != nullptr) {
      if (auto cache = cell->try_borrow_mut()) style = cached_style(**cache, theme, role);
    }
    if (!style) {
      style = build_role_style(*theme, role);
      // Stored only when nothing else holds the cache and it still belongs to this theme.
      if (cell != nullptr) {
        if (auto cache = cell->try_borrow_mut(); cache && (*cache)->theme.get() == theme.get()) {
          (*cache)->styles.push_back(*style);
        }
      }
    }
    element.style = std::move(*style);
    return element;
  }

  if (cell != nullptr) {
    if (auto cache = cell->try_borrow_mut(); cache && (*cache)->theme.get() == theme.get()) {
      const bool cached = std::any_of((*cache)->styles.begin(), (*cache)->styles.end(), [&](const Style& style) {
        return names_role(style, role) && style.shares_list_with(element.style);
      });
      if (cached) return element;
    }
  }
  const float size = theme->text_style(role).size;
  if (std::bit_cast<std::uint32_t>(size) != std::bit_cast<std::uint32_t>(element.style.font_size())) {
    element.style.set_font_size(size);
  }
  theme::apply_role_fonts(theme->role_fonts, role, element.style);
  if (!names_role(element.style, role)) element.style.set_theme_role(RoleId::owned(std::string(role)));
  return element;
}

}  // namespace vesk_ui
