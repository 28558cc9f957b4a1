/*
 * Forwards link opening to the system opener, always with this adapter's own queue.
 */
#include "framework/platform/link_adapter.h"

#include <utility>

namespace vesk_platform {

std::expected<void, PortError> LinkAdapter::open(std::string_view target, ReapedHook on_reaped) {
  return open_with_system(queue_, target, std::move(on_reaped));
}

std::expected<void, PortError> LinkAdapter::adapter_open_link(std::string_view url, bool refuse,
                                                              ReapedHook on_reaped) {
  // Refusal returns before the opener or the queue is touched, and on_reaped is dropped uncalled.
  if (refuse) return std::unexpected(PortError{Capability::links, PortError::Unavailable{}});
  return open(url, std::move(on_reaped));
}

}  // namespace vesk_platform
