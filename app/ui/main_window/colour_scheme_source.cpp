/*
 * Implements the in-process source, whose value and single watcher share one mutex, and the
 * mapping from the portal's number to a preference text.
 */
#include "app/ui/main_window/colour_scheme_source.h"

#include <utility>

namespace murmel_app::ui::settings {

std::string InProcessColourSchemeSource::read() {
  const std::lock_guard lock(mutex_);
  return value_;
}

void InProcessColourSchemeSource::watch(std::function<void()> changed) {
  const std::lock_guard lock(mutex_);
  changed_ = std::move(changed);
}

void InProcessColourSchemeSource::set(std::string preference) {
  std::function<void()> changed;
  {
    const std::lock_guard lock(mutex_);
    value_ = std::move(preference);
    // Copied under the lock, so a concurrent watch() cannot replace the function while it is being
    // called.
    changed = changed_;
  }
  // Outside the lock, so the watcher may read at once.
  if (changed) changed();
}

std::string colour_scheme_text(std::uint32_t portal_value) {
  switch (portal_value) {
    case 1:
      return "dark";
    case 2:
      return "light";
    default:
      return std::string(NO_COLOUR_SCHEME_PREFERENCE);
  }
}

}  // namespace murmel_app::ui::settings
