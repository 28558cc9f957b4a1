#pragma once
// The host's record of the keyboard: which keys are down and the four modifier flags they make.
// Every window key event passes through `track_key_event` before it is routed, so repeats are told
// from first presses and the flags follow both sides of each modifier.
#include <optional>
#include <vector>

#include "framework/input/input_key.h"
#include "framework/ui/element/handler_events.h"

namespace vesk_ui {

struct KeyboardState {
  std::vector<vesk_input::InputKey> pressed;
  KeyModifiers modifiers;
};

// Records a press or release of `key` and returns its event, without a target. A missing
// `input_key` is derived from `key`; a key without one changes no state (phase 0 or 2). A press of
// a key already down is a repeat (phase 1). A side-specific modifier key sets its flag while
// either side is down; Fn has no flag.
KeyEvent track_key_event(KeyboardState& state, EditorKey key, std::optional<vesk_input::InputKey> input_key,
                         bool pressed);

}  // namespace vesk_ui
