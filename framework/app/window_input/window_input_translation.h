#pragma once
// Walking one batch of a window's input records: each is scaled to logical pixels, handed to the
// Runtime Views of the window's tree and then to the UI host's dispatch, which passes what the UI
// does not take on to the hosted application.
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "framework/app/host_window/host_window.h"
#include "framework/app/window_input/input_records.h"
#include "framework/app/window_input/runtime_view_routing.h"

namespace vesk_app {

// The window's scale factor as a divisor: 1 unless finite and positive, and 1 at or below 1e-9.
float window_input_divisor(double scale);

// Positions and pointer and wheel deltas divided by `divisor`; gamepad and raw-mouse values kept.
WindowInput scale_window_input(const WindowInput& record, float divisor);

// The Runtime View's event of a record already in logical pixels.
RuntimeViewInput runtime_view_input_of(const WindowInput& record);

// Converts one logical record to a host event and dispatches it with its modality; whether the
// UI consumed it. A key name the editor key parser rejects, a raw-mouse record and a pointer
// leave (handed to the pointer dispatch directly) are never consumed.
bool window_input_to_host_event(HostWindow& window, const WindowInput& record);

// Yields, per record, the Runtime View outcome of that record (empty for a key repeat, which no
// Runtime View sees), or the first routing error, after which it yields nothing more.
class WindowInputTranslation {
 public:
  WindowInputTranslation(HostWindow& window, std::span<const WindowInput> batch) : window_(window), batch_(batch) {}

  std::optional<std::expected<RuntimeViewOutcome, std::string>> next();

 private:
  HostWindow& window_;
  std::span<const WindowInput> batch_;
  std::size_t position_ = 0;
  bool failed_ = false;
};

WindowInputTranslation translate_window_input(HostWindow& window, std::span<const WindowInput> batch);

}  // namespace vesk_app
