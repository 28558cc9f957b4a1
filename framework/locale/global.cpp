/*
 * Keeps one shared Localizer behind a reader-writer lock. Reading copies the pointer under the
 * shared lock and installing swaps it under the exclusive one, so formatting runs on a private
 * reference with no lock held.
 */
#include "framework/locale/global.h"

#include <mutex>
#include <shared_mutex>

#include "framework/base/fatal.h"

namespace vesk_locale {
namespace {

struct GlobalSlot {
  std::shared_mutex lock;
  std::shared_ptr<const Localizer> current = std::make_shared<const Localizer>("en");
};

// A function-local static is built on the first call and only once, even when several threads
// arrive together.
GlobalSlot& slot() {
  static GlobalSlot instance;
  return instance;
}

}  // namespace

std::shared_ptr<const Localizer> global_localizer() {
  auto& s = slot();
  const std::shared_lock lock(s.lock);
  return s.current;
}

void install_localizer(std::shared_ptr<const Localizer> localizer) {
  if (!localizer) vesk::fatal("vesk_locale: install_localizer needs a Localizer; build one with its source locale");
  auto& s = slot();
  {
    const std::unique_lock lock(s.lock);
    s.current.swap(localizer);
  }
  // `localizer` now holds the previous instance; it is released here, outside the lock.
}

void format_message_global(const MessageRequest& request, std::string& out) {
  const auto localizer = global_localizer();
  out += translate_message(request, *localizer);
}

}  // namespace vesk_locale
