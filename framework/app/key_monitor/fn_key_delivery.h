#pragma once
// The Fn key, which the shell never reports to a window as a key: the loop installs a monitor
// that records each transition, and between iterations hands them to the window that has the
// keyboard as KeyDown and KeyUp "Fn" records, then asks that window to redraw. Main thread only.
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/host_window/host_window.h"
#include "framework/app/shell/main_queue.h"
#include "framework/app/shell/shell.h"
#include "framework/app/window_input/input_records.h"
#include "framework/input/input_key.h"

namespace vesk_app {

inline constexpr std::string_view kFnKeyName = "Fn";
// The physical key of both records: the input layer's Fn sided-modifier key.
inline const vesk_input::InputKey kFnPhysicalKey = vesk_input::ModifierKey::Fn;

// Installs the shell's Fn monitor with a new transition list, removing an earlier monitor first.
void install_key_monitor(AppLoop& loop, ShellEventLoop& shell);
// Removes the monitor and lets go of its list; nothing when none is installed.
void remove_key_monitor(AppLoop& loop);

// The records of `transitions`, in order: KeyDown "Fn" for a press and KeyUp "Fn" for a release,
// with the Fn key as their physical key and never a repeat. The window's record counter advances
// (saturating) once per record.
std::vector<WindowInput> fn_key_records(HostWindow& window, std::span<const std::uint8_t> transitions);

// The window that has the keyboard: the first, in window order, whose native window is key.
HostWindow* key_window(AppLoop& loop, MainQueue& queue);

// Routes a batch of records into one window; an error text ends the delivery.
using WindowInputRouter = std::function<std::expected<void, std::string>(HostWindow&, std::span<const WindowInput>)>;

// Takes every pending transition. With no key window they are dropped; otherwise the key window's
// records are routed and, when that succeeded with at least one record, the window is asked to
// redraw once. A routing error is handed back as it is.
std::expected<void, std::string> deliver_fn_transitions(AppLoop& loop, MainQueue& queue,
                                                        const WindowInputRouter& route);
// The same through the window's own batch router (`route_window_inputs`).
std::expected<void, std::string> deliver_fn_transitions(AppLoop& loop, MainQueue& queue);

}  // namespace vesk_app
