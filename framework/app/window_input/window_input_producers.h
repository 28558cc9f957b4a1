#pragma once
// Turning a window's native input facts into `WindowInput` records: the key records from the
// shell's keys, and the pointer records the window's input state makes with the right positions
// and button state (the first touch drives the pointer). Every record made counts in the state.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/host_window/window_input_state.h"
#include "framework/app/shell/shell_events.h"
#include "framework/app/window_input/input_records.h"
#include "framework/input/input_key.h"

namespace vesk_app {

// The key name of a logical key: line breaks become "Enter", a space "Space", a tab "Tab", an
// empty name "Unidentified"; every other name is kept.
std::string window_key_name(std::string_view logical_key);

// The input library's key of a shell key code, by its code name; SuperLeft and SuperRight are the
// sided Meta keys. None for a code without a name or a name the parser rejects.
std::optional<vesk_input::InputKey> window_physical_key(std::optional<ShellKeyCode> code);

// A KeyDown (with its repeat flag) or a KeyUp of a shell key, counted in the state.
WindowInput state_key(WindowInputState& state, const KeyInput& key);

// The pointer's last position, or the origin while no position is known yet.
float known_pointer_x(const WindowInputState& state);
float known_pointer_y(const WindowInputState& state);

std::vector<WindowInput> state_pointer_moved(WindowInputState& state, float x, float y);
std::vector<WindowInput> state_pointer_left(WindowInputState& state);
std::vector<WindowInput> state_button(WindowInputState& state, std::uint8_t button, bool pressed);
std::vector<WindowInput> state_touch(WindowInputState& state, TouchPhase phase, std::uint64_t id, float x, float y);
std::vector<WindowInput> state_focus_lost(WindowInputState& state);

// The window's IME event, counted; none for any other window event.
std::optional<ImeEvent> ime_event_of(WindowInputState& state, const WindowEvent& event);

}  // namespace vesk_app
