#include "framework/app/window_loop/posted_strings.h"

#include <utility>

namespace vesk_app {

PostedStringQueue& posted_string_queue() {
  static PostedStringQueue queue;
  return queue;
}

PostedStringQueue::Locked lock_posted_string_queue(PostedStringQueue& queue) { return queue.lock(); }

bool post_string_for_main(std::string text, PostedStringQueue& queue) {
  auto locked = lock_posted_string_queue(queue);
  if (locked.poisoned) return false;
  locked.guard->push_back(std::move(text));
  return true;
}

std::vector<std::string> take_posted_strings(PostedStringQueue& queue) {
  auto locked = lock_posted_string_queue(queue);
  if (locked.poisoned) return {};
  return std::exchange(*locked.guard, {});
}

}  // namespace vesk_app
