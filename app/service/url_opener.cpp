/*
 * Puts a refusal check in front of the virtual `open`, and offers an opener that records targets
 * under a mutex.
 */
#include "app/service/url_opener.h"

namespace murmel_app {

std::expected<void, vesk_platform::PortError> UrlOpener::open_unless_refused(std::string_view target,
                                                                            bool links_refused) {
  if (links_refused) {
    return std::unexpected(
        vesk_platform::PortError(vesk_platform::Capability::links, vesk_platform::PortError::Unavailable{}));
  }
  return open(target);
}

std::expected<void, vesk_platform::PortError> RecordingOpener::open(std::string_view target) {
  std::lock_guard lock(mutex_);
  opened_.emplace_back(target);
  return {};
}

// Returns a copy made under the lock, so later `open` calls cannot change the caller's list.
std::vector<std::string> RecordingOpener::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

}  // namespace murmel_app
