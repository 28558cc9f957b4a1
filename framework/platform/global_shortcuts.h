#pragma once
// The system-wide shortcut listener as its owner (the application's shortcut thread) sees it:
// register shortcuts, wait for what the listener reports, and drop it to stop it. Reports arrive
// over a channel from the listener's own thread; an error among them means the listener has
// stopped working and its owner should start a new one.
#include <chrono>
#include <expected>
#include <variant>
#include <vector>

#include "framework/base/waker.h"
#include "framework/input/shortcut.h"
#include "framework/platform/shortcut_error.h"
#include "framework/platform/shortcut_event.h"

namespace vesk_platform {

using ListenerEvent = std::variant<ShortcutEvent, ShortcutError>;

class GlobalShortcuts {
 public:
  // Stops the listener and returns after its thread has ended.
  virtual ~GlobalShortcuts() = default;

  // Errors: Invalid, Unsupported, AlreadyRegistered, Conflict, ListenerFailed.
  virtual std::expected<ShortcutId, ShortcutError> register_shortcut(const vesk_input::Shortcut& shortcut) = 0;
  // Errors: NotRegistered, ListenerFailed.
  virtual std::expected<void, ShortcutError> unregister(ShortcutId id) = 0;
  // Everything already waiting; never blocks.
  virtual std::vector<ListenerEvent> poll_events() = 0;
  // Waits until something arrives, a waker is woken or `limit` has passed, then gives what
  // arrived and everything else already waiting. A limit too large for the clock means no limit.
  virtual std::vector<ListenerEvent> wait_events(std::chrono::nanoseconds limit) = 0;
  // Waking it ends a pending `wait_events` early.
  virtual vesk::Waker waker() = 0;
};

}  // namespace vesk_platform
