#pragma once
// The per-thread caches of the element builders. Guarded by a borrow flag against re-entrance (a
// builder reached again from theme code while the cache is in use bypasses it), not by locks, and
// gone after the thread's teardown, when the builders build without storing.
#include <string>
#include <vector>

#include "framework/ui/guarded.h"
#include "framework/ui/style/style.h"

namespace vesk_ui::builder_caches {

// The styles made for text roles under one theme; emptied when another theme is current.
struct TextRoleCache {
  ThemeHandle theme;
  std::vector<Style> styles;
};

struct SwitchTemplate {
  std::string name;
  ThemeHandle theme;
  Style style;
};

inline constexpr std::size_t kSwitchTemplateLimit = 64;
struct SwitchRegistry {
  std::vector<SwitchTemplate> entries;
};

// This thread's caches; nullptr once they have been torn down.
Guarded<TextRoleCache>* text_role_cache();
Guarded<SwitchRegistry>* switch_registry();

}  // namespace vesk_ui::builder_caches
