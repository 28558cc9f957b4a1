#pragma once
// What one shell window event means as input: the `WindowInput` records it makes (counted in the
// window's input state), whether it is the user's back request, and whether it is the user's own
// activity. Events that are not input make an empty batch.
#include <vector>

#include "framework/app/host_window/window_input_state.h"
#include "framework/app/shell/shell_events.h"
#include "framework/app/window_input/input_records.h"

namespace vesk_app {

// The mouse button that means back.
inline constexpr std::uint16_t kBackMouseButton = 3;

struct WindowEventInput {
  std::vector<WindowInput> batch;
  // A back key or the back button pressed: the window's UI hears Lifecycle 0 instead of a record.
  bool back_request = false;
  // Keys, IME, wheel, buttons and touches: what the hooks hear as user activity.
  bool user_activity = false;
};

// BrowserBack and GoBack.
bool is_back_key(std::string_view logical_key);

WindowEventInput window_event_input(WindowInputState& state, const WindowEvent& event);

}  // namespace vesk_app
