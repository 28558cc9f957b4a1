#pragma once
// What the host input dispatch keeps between events of one window, beside the toolkit's focus
// and gesture state: the keyboard, the press that owns the pointer, the tracked touches, the keys
// whose press the UI consumed, hover and capture, the last pressed element and the two byte logs.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/window_input/host_input.h"
#include "framework/base/type_identity.h"
#include "framework/ui/input/key_tracking.h"
#include "framework/ui/text_editor/editor_key.h"

namespace vesk_app {

// A hosted application that takes pointer input: its type identity and name.
struct PointerAppEntry {
  vesk::TypeIdentity type;
  std::string name;
  bool operator==(const PointerAppEntry&) const = default;
};

// What lies under a window point. `host_node`: a target exists and it is not a Runtime View
// element under the point (the point is over the host's own UI).
struct PointerHit {
  std::optional<std::string> target;
  std::optional<PointerAppEntry> app;
  HostPointerRegion region;
  bool host_node = false;
  bool operator==(const PointerHit&) const = default;
};

// The hit of a primary press (or of a touch's start) and whether the UI took it.
struct PressedPointer {
  PointerHit hit;
  bool ui_took_press = false;
};

// Space or Enter held on the element it was pressed on.
struct KeyboardPressed {
  vesk_ui::EditorKey key;
  std::string name;
};

// At most 32 bytes; a full log drops its oldest entry before a new one goes in, and 255 (no
// value) never goes in.
class ByteLog {
 public:
  static constexpr std::size_t kCapacity = 32;
  void append(std::uint8_t value);
  const std::deque<std::uint8_t>& entries() const { return entries_; }

 private:
  std::deque<std::uint8_t> entries_;
};

// A scroll bar's thumb held by the pointer: the container, and where the drag started.
struct ScrollBarDrag {
  std::string container;
  float start_y = 0.0F;
  float start_offset = 0.0F;
};

struct HostInputInteraction {
  vesk_ui::KeyboardState keyboard;
  std::optional<PressedPointer> pressed_pointer;
  std::map<std::uint32_t, PressedPointer> touches;
  std::vector<vesk_ui::EditorKey> consumed_keys;
  std::optional<KeyboardPressed> keyboard_pressed;
  std::optional<std::string> hover_target;
  std::optional<std::string> capture;
  // The target of the last primary press that reached the tree, while the pointer stays down.
  std::optional<std::string> last_pressed;
  // Touch id to the element its press landed on.
  std::map<std::uint32_t, std::string> touch_presses;
  bool pointer_inside = false;
  float pointer_x = 0.0F;
  float pointer_y = 0.0F;
  ByteLog first_log;
  ByteLog second_log;
  bool scroll_settled = true;
  std::optional<ScrollBarDrag> scroll_bar_drag;
};

}  // namespace vesk_app
