#pragma once
// A shortcut listener without a desktop: a test (or a headless service test) types key
// transitions by hand, and they go through the same matcher and the same handle as on a desktop.
#include <memory>
#include <optional>

#include "framework/input/input_key.h"
#include "framework/platform/shortcut_listener.h"

namespace vesk_platform {

namespace detail {
struct InProcessCommand;
}

// What the test types. Each call returns once the listener thread has handled it.
class InProcessKeyboard {
 public:
  explicit InProcessKeyboard(vesk::Sender<detail::InProcessCommand> commands);

  // The swallow answer; nothing once the listener has stopped.
  std::optional<bool> press(const vesk_input::InputKey& key);
  std::optional<bool> release(const vesk_input::InputKey& key);
  // A mouse button went down.
  void click();
  // The listener lost its view of the keyboard (a desktop listener's tap or grab was taken away).
  void lose_keyboard();

 private:
  std::optional<bool> send(detail::InProcessCommand command);
  vesk::Sender<detail::InProcessCommand> commands_;
};

struct InProcessListener {
  std::unique_ptr<ShortcutListener> shortcuts;
  std::shared_ptr<InProcessKeyboard> keyboard;
};

// `can_swallow` false behaves like a listener that may only watch the keyboard.
std::expected<InProcessListener, ShortcutError> start_in_process_listener(ListenerOptions options = {},
                                                                          bool can_swallow = true);

}  // namespace vesk_platform
