#pragma once
// The window's text paths over its records: the window-level handling of what the UI host
// declined, the text input session (to the Runtime View, the hosted application and the field),
// the input method's routing into it, and the batch router that ends with the IME-area sync.
// Main thread only.
#include <expected>
#include <span>
#include <string>

#include "framework/app/host_window/host_window.h"
#include "framework/app/shell/main_queue.h"
#include "framework/app/shell/shell_events.h"
#include "framework/app/window_input/input_records.h"
#include "framework/app/window_input/runtime_view_routing.h"
#include "framework/app/window_text/window_text_field.h"

namespace vesk_app {

// The window's text field, document state and scale as the text operations take them.
TextFieldWindow text_field_window(HostWindow& window);

// The window's own handling of a record the UI host declined (keys into the bound field or the
// document, presses, releases, cancels and drags), with the UI host's modifier state.
void handle_window_text_input(HostWindow& window, const WindowInput& record);

// A message of the text input session: refused for a blank name; handed to the Runtime View
// (whose refusal ends it), a copy into the first hosted application's HostInput, then applied to
// the window's text field. The Runtime View's outcome.
std::expected<RuntimeViewOutcome, HostInputError> text_input_session_send(HostWindow& window,
                                                                          const TextInputMessage& message);

// The input method's event into the window's field, and the session told of what it changed;
// whether it was handled.
std::expected<bool, HostInputError> route_ime_event(HostWindow& window, const ImeEvent& event);

// Routes a batch of records into one window; the first failure ends the batch as "input: " and its
// text. After a batch that went through, the IME area follows the field.
std::expected<void, std::string> route_window_inputs(MainQueue& queue, HostWindow& window,
                                                     std::span<const WindowInput> records);

}  // namespace vesk_app
