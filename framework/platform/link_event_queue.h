#pragma once
// A first-in first-out queue of link events. Opening a link and a link arriving from outside may
// happen on different threads, so the queue guards itself.
#include <mutex>
#include <string_view>
#include <vector>

#include "framework/platform/link_event.h"

namespace vesk_platform {

class LinkEventQueue {
 public:
  void push(LinkEvent event);
  // Appends Incoming(text); cannot fail.
  void push_incoming(std::string_view text);
  // Every queued event in the order queued; the queue is empty afterwards.
  std::vector<LinkEvent> take_events();

 private:
  std::mutex mutex_;
  std::vector<LinkEvent> events_;
};

}  // namespace vesk_platform
