#pragma once
// The start-up code's link object: owns one link event queue and offers the four link operations
// to the rest of the application.
#include <expected>
#include <string_view>
#include <vector>

#include "framework/platform/link_event_queue.h"
#include "framework/platform/port_error.h"
#include "framework/platform/system_opener.h"

namespace vesk_platform {

class LinkAdapter {
 public:
  // open_with_system on this adapter's queue.
  std::expected<void, PortError> open(std::string_view target, ReapedHook on_reaped = {});
  // With `refuse` set: opens nothing and fails with `links` Unavailable; otherwise open().
  std::expected<void, PortError> adapter_open_link(std::string_view url, bool refuse, ReapedHook on_reaped = {});
  void push_incoming(std::string_view text) { queue_.push_incoming(text); }
  std::vector<LinkEvent> take_events() { return queue_.take_events(); }

 private:
  LinkEventQueue queue_;
};

}  // namespace vesk_platform
