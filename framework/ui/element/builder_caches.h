#pragma once
// The per-thread caches of the element builders. Guarded by a borrow flag against re-entrance (a
// builder reached again from theme code while the cache is in use bypasses it), not by locks, and
// gone after the thread's teardown, when the builders build without storing.
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/guarded.h"
#include "framework/ui/style/style.h"

namespace vesk_ui::builder_caches {

// The styles made for text roles under one theme; emptied when another theme is current.
struct TextRoleCache {
  ThemeHandle theme;
  std::vector<Style> styles;
};

// A control's style built under one theme, kept under the control's kind name.
struct StyleTemplate {
  std::string name;
  ThemeHandle theme;
  Style style;
};
using SwitchTemplate = StyleTemplate;

// Emptied whole when full.
inline constexpr std::size_t kSwitchTemplateLimit = 64;
struct SwitchRegistry {
  std::vector<SwitchTemplate> entries;
};

// The text field's styles: a registry of its own, whose oldest entry goes when it is full.
struct TextFieldRegistry {
  std::vector<StyleTemplate> entries;
};

// The style kept in `cell` under `name` and `theme`, else `build()` appended to it after
// `make_room(entries)` has had its say. A registry already in use (a nested request) or torn down
// gives a fresh, uncached style.
template <class Registry, class Build, class MakeRoom>
Style registry_style(Guarded<Registry>* cell, std::string_view name, const ThemeHandle& theme, Build build,
                     MakeRoom make_room) {
  if (cell != nullptr) {
    if (auto registry = cell->try_borrow_mut()) {
      for (const StyleTemplate& entry : (*registry)->entries) {
        if (entry.name == name && entry.theme.get() == theme.get()) return entry.style;
      }
    }
  }
  // Building applies theme styles, which may reach builders again; the registry is taken only afterwards.
  Style style = build();
  if (cell != nullptr) {
    if (auto registry = cell->try_borrow_mut()) {
      make_room((*registry)->entries);
      (*registry)->entries.push_back({std::string(name), theme, style});
    }
  }
  return style;
}

// This thread's caches; nullptr once they have been torn down.
Guarded<TextRoleCache>* text_role_cache();
Guarded<SwitchRegistry>* switch_registry();
Guarded<TextFieldRegistry>* text_field_registry();

}  // namespace vesk_ui::builder_caches
