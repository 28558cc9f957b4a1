/*
 * Turns the host's event list into held buttons, one-update edges, pointer state and gamepad
 * values. A fold first clears what belongs to the last update and then applies the events in
 * order, each on top of the state the earlier ones left. Held state carries over from fold to fold
 * until an event ends it, while edges, flags and scroll last for one. Mouse and touch share the
 * same pointer helpers, so both give the same press and release flags.
 */
#include "framework/app/world_update/input_fold.h"

#include <variant>
#include <vector>

#include "framework/base/overloaded.h"
#include "framework/ui/text_editor/editor_key.h"

namespace vesk_app {

namespace {

using vesk_input::state::GamepadAxis;
using vesk_input::state::GamepadButton;
using vesk_input::state::InputState;
using vesk_input::state::MouseButton;

// Touch phases as the host numbers them.
constexpr std::uint8_t kTouchCancel = 0;
constexpr std::uint8_t kTouchBegan = 1;
constexpr std::uint8_t kTouchMoved = 2;
constexpr std::uint8_t kTouchEnded = 3;

// Also drops what earlier events of the same batch pressed, while events after it apply normally:
// a key pressed after a cancel is held. The pointer keeps its last position.
void reset_all(InputState& state) {
  state.reset_buttons();
  state.gamepad_axes.clear();
  state.scroll = {};
  state.pointer_down = false;
  state.pointer_pressed = false;
  state.pointer_released = false;
  state.pointer_cancelled = true;
  state.input_reset = true;
}

// A cancel forgets the held mouse buttons without reporting them released: nothing was let go.
void cancel_pointer(InputState& state) {
  state.pointer_down = false;
  state.pointer_pressed = false;
  state.pointer_released = false;
  // Replacing the whole set drops its edges along with the held buttons, where a release call
  // would record one. Keys and gamepads are not touched, unlike in reset_all.
  state.mouse_buttons = {};
  state.pointer_cancelled = true;
}

// A press while the pointer is already down, such as a second finger, moves the pointer but raises
// no second edge.
void pointer_press(InputState& state, float x, float y) {
  state.pointer = vesk_math::Vec2{x, y};
  if (!state.pointer_down) {
    state.pointer_down = true;
    state.pointer_pressed = true;
  }
}

// A release counts only if a press was in progress. A tap that begins and ends in one batch leaves
// pointer_pressed and pointer_released both true with pointer_down false, so systems can still see
// it.
void pointer_release(InputState& state, float x, float y) {
  state.pointer = vesk_math::Vec2{x, y};
  if (state.pointer_down) state.pointer_released = true;
  state.pointer_down = false;
}

void apply_key(InputState& state, const host_event::Key& key) {
  // Auto-repeat is dropped before any lookup, so holding a key gives one press.
  if (key.repeat) return;
  // The physical key wins, and the logical one serves events that came without it. A key that
  // neither resolves changes nothing.
  const std::optional<vesk_input::InputKey> code = key.physical ? key.physical : logical_key_code(key.key);
  if (!code) return;
  if (key.pressed) {
    state.keys.press(*code);
  } else {
    state.keys.release(*code);
  }
}

void apply_pointer(InputState& state, const host_event::Pointer& pointer) {
  switch (pointer.phase) {
    case kPointerCancel:
      cancel_pointer(state);
      break;
    case kPointerPrimaryPress:
      state.mouse_buttons.press(MouseButton::left());
      pointer_press(state, pointer.x, pointer.y);
      break;
    case kPointerRelease:
      state.mouse_buttons.release(MouseButton::left());
      pointer_release(state, pointer.x, pointer.y);
      break;
    // Only the position changes, so a press in progress goes on as a drag.
    case kPointerMove:
      state.pointer = vesk_math::Vec2{pointer.x, pointer.y};
      break;
    // The pointer's position and its down state belong to the primary button and stay as they are.
    case kPointerSecondaryPress:
      // A click: pressed and released within the update, never held.
      state.mouse_buttons.press(MouseButton::right());
      state.mouse_buttons.release(MouseButton::right());
      break;
    default:
      break;
  }
}

// Touches move the pointer as the mouse does but are no mouse button.
void apply_touch(InputState& state, const host_event::Touch& touch) {
  switch (touch.phase) {
    case kTouchCancel:
      cancel_pointer(state);
      break;
    case kTouchBegan:
      pointer_press(state, touch.x, touch.y);
      break;
    case kTouchMoved:
      state.pointer = vesk_math::Vec2{touch.x, touch.y};
      break;
    case kTouchEnded:
      pointer_release(state, touch.x, touch.y);
      break;
    default:
      break;
  }
}

void apply_gamepad(InputState& state, const host_event::Gamepad& pad) {
  switch (pad.kind) {
    case kGamepadDisconnected: {
      // Copied out first, because releasing a button changes the set being walked.
      std::vector<GamepadButton> held;
      for (const GamepadButton& button : state.gamepad_buttons.pressed()) {
        if (button.pad == pad.id) held.push_back(button);
      }
      // Released rather than wiped, so systems that wait for the button to come up are told.
      // Buttons of other pads stay held.
      for (const GamepadButton& button : held) state.gamepad_buttons.release(button);
      // The pad's axes lose their entries altogether, so a stick that was pushed at the time does
      // not keep its last value.
      std::erase_if(state.gamepad_axes, [&](const auto& entry) { return entry.first.pad == pad.id; });
      break;
    }
    case kGamepadButton: {
      const GamepadButton button = GamepadButton::from_code(pad.id, pad.code);
      if (pad.pressed != 0) {
        state.gamepad_buttons.press(button);
      } else {
        state.gamepad_buttons.release(button);
      }
      break;
    }
    case kGamepadAxis:
      // The last value in a batch wins, and it stays across updates until a new value, a
      // disconnect or a reset, since begin_input_update leaves axes alone.
      state.gamepad_axes.insert_or_assign(GamepadAxis::from_code(pad.id, pad.code), pad.value);
      break;
    default:
      break;
  }
}

}  // namespace

std::optional<vesk_input::InputKey> logical_key_code(const vesk_ui::EditorKey& key) {
  return vesk_ui::editor_key_to_input_key(key);
}

void begin_input_update(InputState& state) {
  state.keys.clear_just_changed();
  state.mouse_buttons.clear_just_changed();
  state.gamepad_buttons.clear_just_changed();
  state.scroll = {};
  state.pointer_pressed = false;
  state.pointer_released = false;
  state.pointer_cancelled = false;
  state.input_reset = false;
}

// The typed lambdas are preferred over the generic one, which takes the remaining kinds. An event
// kind newly added to the variant would compile and be ignored until it gets a lambda of its own.
void apply_host_event(InputState& state, const HostEvent& event) {
  std::visit(vesk::Overloaded{
                 [&](const host_event::Cancel&) { reset_all(state); },
                 [&](const host_event::Key& key) { apply_key(state, key); },
                 [&](const host_event::Pointer& pointer) { apply_pointer(state, pointer); },
                 [&](const host_event::Touch& touch) { apply_touch(state, touch); },
                 [&](const host_event::Wheel& wheel) {
                   // Wheel steps add up within an update: dy of 1 and then 2 gives 3. This relies
                   // on begin_input_update having set scroll back to zero.
                   state.scroll.x += wheel.dx;
                   state.scroll.y += wheel.dy;
                 },
                 [&](const host_event::Gamepad& pad) { apply_gamepad(state, pad); },
                 [&](const host_event::Lifecycle& lifecycle) {
                   // A window that was put away loses whatever was held when it went.
                   if (lifecycle.kind == kLifecycleSuspended) reset_all(state);
                 },
                 [&](const auto&) {},
             },
             event);
}

void apply_host_events(InputState& state, std::span<const HostEvent> events) {
  // Must come before the loop, or it would wipe the edges these events set. It also runs for an
  // empty list, which is how a key pressed in the last update stops being just pressed.
  begin_input_update(state);
  for (const HostEvent& event : events) apply_host_event(state, event);
}

}  // namespace vesk_app
