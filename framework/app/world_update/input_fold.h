#pragma once
// Folding the host's events of one update into the world's input state: the edges of the last
// update are forgotten first, then each event presses, releases, moves or resets in arrival order.
#include <optional>
#include <span>

#include "framework/app/window_input/input_records.h"
#include "framework/input/input_state.h"

namespace vesk_app {

// The key a host key event without a key code stands for, from its logical key: the named keys
// (arrows, Home, Enter, ...), F1 to F24 and the sided modifiers by their names, and a character by
// the input layer's key names (a single letter or digit in either case); nothing for any other
// character, such as a dead key's "Dead".
std::optional<vesk_input::InputKey> logical_key_code(const vesk_ui::EditorKey& key);

// The start of an update: the three button sets' edges emptied, the wheel at rest and the four
// per-update flags cleared; what is held, the pointer and whether a press is in progress stay.
void begin_input_update(vesk_input::state::InputState& state);

// One event's effect. Kinds the input state does not track (text, accessibility, other lifecycle
// events) change nothing.
void apply_host_event(vesk_input::state::InputState& state, const HostEvent& event);

// begin_input_update, then every event in order.
void apply_host_events(vesk_input::state::InputState& state, std::span<const HostEvent> events);

}  // namespace vesk_app
