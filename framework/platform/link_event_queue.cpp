#include "framework/platform/link_event_queue.h"

#include <string>
#include <utility>

namespace vesk_platform {

void LinkEventQueue::push(LinkEvent event) {
  const std::lock_guard lock(mutex_);
  events_.push_back(std::move(event));
}

void LinkEventQueue::push_incoming(std::string_view text) { push(link_event::Incoming{std::string(text)}); }

std::vector<LinkEvent> LinkEventQueue::take_events() {
  std::vector<LinkEvent> out;
  {
    const std::lock_guard lock(mutex_);
    out.swap(events_);
  }
  out.reserve(4);  // callers append their own events to the list they get
  return out;
}

}  // namespace vesk_platform
