/*
 * Builds input records from keys, pointer moves, buttons and touches while keeping the window's
 * input state in step with them. The state holds the last position and whether it is known, the
 * held buttons, the one touch that acts as the pointer, and the counters. Records take their
 * positions from this state, so each producer has to update or read it in the right order before
 * it hands its batch on to be counted.
 */
#include "framework/app/window_input/window_input_producers.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "framework/app/shell/key_code_names.h"
#include "framework/input/shortcut.h"

namespace vesk_app {
namespace {

// Adds only what still fits, so the counter sticks at its maximum: one below the maximum, adding 2
// adds 1.
void count(std::uint64_t& counter, std::size_t by = 1) {
  const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - counter;
  counter += std::min<std::uint64_t>(room, by);
}

std::vector<WindowInput> counted(WindowInputState& state, std::vector<WindowInput> records) {
  count(state.record_count, records.size());
  return records;
}

// The deltas must be taken before the stored position is overwritten. From a known 10, 10 a move
// to 13, 9 gives 3, -1; with no known position the deltas are 0, so the pointer does not seem to
// jump from the origin.
window_input::PointerMoved move_to(WindowInputState& state, float x, float y) {
  const float dx = state.position_known ? x - state.last_x : 0.0F;
  const float dy = state.position_known ? y - state.last_y : 0.0F;
  state.last_x = x;
  state.last_y = y;
  state.position_known = true;
  return {x, y, dx, dy};
}

// A button is held at most once, however often its press is repeated, yet each call still yields a
// record, even for a release of a button that was not held.
WindowInput button_record(WindowInputState& state, std::uint8_t button, bool pressed) {
  auto& held = state.pressed_buttons;
  if (pressed) {
    if (std::find(held.begin(), held.end(), button) == held.end()) held.push_back(button);
    return window_input::ButtonDown{known_pointer_x(state), known_pointer_y(state), button};
  }
  std::erase(held, button);
  return window_input::ButtonUp{known_pointer_x(state), known_pointer_y(state), button};
}

void store_position(WindowInputState& state, float x, float y) {
  state.last_x = x;
  state.last_y = y;
  state.position_known = true;
}

}  // namespace

float known_pointer_x(const WindowInputState& state) { return state.position_known ? state.last_x : 0.0F; }
float known_pointer_y(const WindowInputState& state) { return state.position_known ? state.last_y : 0.0F; }

std::string window_key_name(std::string_view logical_key) {
  if (logical_key == "\r\n" || logical_key == "\n" || logical_key == "\r") return "Enter";
  if (logical_key == " ") return "Space";
  if (logical_key == "\t") return "Tab";
  if (logical_key.empty()) return "Unidentified";
  return std::string(logical_key);
}

std::optional<vesk_input::InputKey> window_physical_key(std::optional<ShellKeyCode> code) {
  if (!code) return std::nullopt;
  std::string_view name = key_code_name(*code);
  if (name == "SuperLeft") name = "MetaLeft";
  if (name == "SuperRight") name = "MetaRight";
  if (name.empty()) return std::nullopt;
  return vesk_input::parse_key_code(name);
}

WindowInput state_key(WindowInputState& state, const KeyInput& key) {
  count(state.record_count);
  std::string name = window_key_name(key.logical_key);
  auto physical = window_physical_key(key.physical_key);
  if (key.pressed) return window_input::KeyDown{std::move(name), physical, key.repeat};
  return window_input::KeyUp{std::move(name), physical};
}

std::vector<WindowInput> state_pointer_moved(WindowInputState& state, float x, float y) {
  return counted(state, {move_to(state, x, y)});
}

std::vector<WindowInput> state_pointer_left(WindowInputState& state) {
  // The record is built before the position is forgotten; the other way round it would always
  // report 0, 0.
  const window_input::PointerLeft left{known_pointer_x(state), known_pointer_y(state)};
  state.position_known = false;
  return counted(state, {left});
}

std::vector<WindowInput> state_button(WindowInputState& state, std::uint8_t button, bool pressed) {
  return counted(state, {button_record(state, button, pressed)});
}

// Only one finger drives the pointer, from its Started to its Ended or Cancelled. If finger 7 is
// down when finger 9 starts, 9 makes no records, and it does not take over when 7 lifts: it has to
// start again.
std::vector<WindowInput> state_touch(WindowInputState& state, TouchPhase phase, std::uint64_t id, float x, float y) {
  if (!state.active_touch) {
    if (phase != TouchPhase::Started) return {};
    state.active_touch = id;
    std::vector<WindowInput> records{move_to(state, x, y)};
    records.push_back(button_record(state, kButtonPrimary, true));
    return counted(state, std::move(records));
  }
  if (*state.active_touch != id) return {};
  switch (phase) {
    case TouchPhase::Started:
      return {};
    case TouchPhase::Moved:
      return counted(state, {move_to(state, x, y)});
    case TouchPhase::Ended: {
      state.active_touch.reset();
      // The release record reads its position from the state, so the lift point must be stored
      // first.
      store_position(state, x, y);
      std::vector<WindowInput> records{button_record(state, kButtonPrimary, false)};
      records.push_back(window_input::PointerLeft{state.last_x, state.last_y});
      // With the position unknown again, the next touch starts with zero deltas rather than a leap
      // from where this finger lifted.
      state.position_known = false;
      return counted(state, std::move(records));
    }
    case TouchPhase::Cancelled:
      state.active_touch.reset();
      // No ButtonUp is made for a cancelled touch, so the primary button is taken out of the held
      // list by hand.
      std::erase(state.pressed_buttons, kButtonPrimary);
      store_position(state, x, y);
      return counted(state, {window_input::TouchCancelled{x, y}});
  }
  return {};
}

std::vector<WindowInput> state_focus_lost(WindowInputState& state) {
  // A finger still down after this makes no records until it starts anew, since its later phases
  // find no active touch.
  state.active_touch.reset();
  state.pressed_buttons.clear();
  return counted(state, {window_input::InputCancelled{}});
}

std::optional<ImeEvent> ime_event_of(WindowInputState& state, const WindowEvent& event) {
  const auto* ime = std::get_if<window_event::Ime>(&event);
  if (ime == nullptr) return std::nullopt;
  // IME events have their own counter and leave the record count alone.
  count(state.ime_count);
  return ime->event;
}

}  // namespace vesk_app
