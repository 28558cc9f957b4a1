/*
 * Sets the flag first, then calls whatever listener the slot holds at that moment, so the boxed
 * notifier can stay the same while the application replaces its listener.
 */
#include "framework/update/listener_notifier.h"

#include <utility>

#include "framework/base/fatal.h"

namespace vesk_update {

void notify_listener(std::atomic<bool>& flag, ListenerSlot& slot) {
  // Raised before the wake-up, so that the woken loop sees it.
  flag.store(true);
  std::shared_ptr<std::function<void()>> listener;
  {
    std::lock_guard lock(slot.mutex);
    listener = slot.listener;
  }
  // Both tests are needed: the pointer may be null, and a non-null one may hold an empty
  // std::function, whose call would throw std::bad_function_call.
  if (listener && *listener) (*listener)();
}

std::shared_ptr<std::function<void()>> make_listener_notifier(std::shared_ptr<std::atomic<bool>> flag,
                                                              std::shared_ptr<ListenerSlot> slot) {
  if (!flag || !slot) vesk::fatal("make_listener_notifier: the update flag and the listener slot must both be set");
  return std::make_shared<std::function<void()>>(
      [flag = std::move(flag), slot = std::move(slot)] { notify_listener(*flag, *slot); });
}

}  // namespace vesk_update
