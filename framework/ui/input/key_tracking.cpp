/*
 * Turns one raw key press or release into a KeyEvent and updates the caller's KeyboardState on the
 * way. The list of held keys is changed first, then the modifier flag is worked out from that
 * list, and last both the key and the flags are copied into the event.
 */
#include "framework/ui/input/key_tracking.h"

#include <algorithm>
#include <utility>

namespace vesk_ui {
namespace {

using vesk_input::ModifierKey;

// The flag a modifier side counts for; null for Fn.
bool* flag_of(KeyModifiers& modifiers, ModifierKey side) {
  switch (side.value()) {
    case ModifierKey::ControlLeft:
    case ModifierKey::ControlRight:
      return &modifiers.control;
    case ModifierKey::ShiftLeft:
    case ModifierKey::ShiftRight:
      return &modifiers.shift;
    case ModifierKey::AltLeft:
    case ModifierKey::AltRight:
      return &modifiers.alt;
    case ModifierKey::MetaLeft:
    case ModifierKey::MetaRight:
      return &modifiers.meta;
    case ModifierKey::Fn:
      return nullptr;
  }
  return nullptr;
}

// Sides 0/1, 2/3, 4/5 and 6/7 are the two sides of one modifier.
bool same_modifier(ModifierKey a, ModifierKey b) { return a.index() / 2 == b.index() / 2; }

}  // namespace

KeyEvent track_key_event(KeyboardState& state, EditorKey key, std::optional<vesk_input::InputKey> input_key,
                         bool pressed) {
  if (!input_key) input_key = editor_key_to_input_key(key);
  KeyEvent event;
  event.key = std::move(key);
  event.phase = pressed ? KeyPhase::Pressed : KeyPhase::Released;
  if (input_key) {
    if (pressed) {
      if (std::ranges::find(state.pressed, *input_key) != state.pressed.end()) {
        event.phase = KeyPhase::Repeated;
      } else {
        state.pressed.push_back(*input_key);
      }
    } else {
      std::erase(state.pressed, *input_key);
    }
    // The flag is recomputed from the held keys, not toggled, so this must follow the list update
    // above. With ShiftLeft and ShiftRight both down, releasing ShiftLeft still finds ShiftRight
    // and shift stays true.
    if (const ModifierKey* side = input_key->modifier()) {
      if (bool* flag = flag_of(state.modifiers, *side)) {
        *flag = std::ranges::any_of(state.pressed, [&](const vesk_input::InputKey& down) {
          const ModifierKey* other = down.modifier();
          return other != nullptr && other->value() != ModifierKey::Fn && same_modifier(*other, *side);
        });
      }
    }
  }
  // Moved only now, because side points into input_key.
  event.input_key = std::move(input_key);
  event.modifiers = state.modifiers;
  return event;
}

}  // namespace vesk_ui
