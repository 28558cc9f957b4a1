#include <mutex>

#include "framework/ui/theme/theme.h"

namespace vesk_ui::theme {

ThemeHandle setup_context_theme() { return find_context<Theme>(); }

ThemeHandle theme_or_default() {
  if (ThemeHandle provided = setup_context_theme()) return provided;
  return std::make_shared<const Theme>();
}

ThemeHandle current_theme() {
  if (ThemeHandle provided = setup_context_theme()) return provided;
  // Built on first use and kept for the rest of the process; never changed after construction.
  static std::once_flag built;
  static ThemeHandle* fallback = nullptr;
  std::call_once(built, [] { fallback = new ThemeHandle(std::make_shared<const Theme>()); });
  return *fallback;
}

}  // namespace vesk_ui::theme
