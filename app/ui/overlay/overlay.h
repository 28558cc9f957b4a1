#pragma once
// The overlay: the floating pill that shows the dictation in progress. A mark for the kind of
// dictation, the level meter while listening, a spinner while finishing, a check or clipboard
// icon when done, and one line of status text. It fades in and out, and while it fades out it
// keeps showing the last state it had before it was hidden.
//
// The pill is rebuilt only when the phase, the mode or the translation target change; inside it
// the status text follows the state on its own, and the meter is rebuilt only when its 25-step
// key moves. The window's size follows the pill, so nothing here sets a size for the window.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include "app/service/ui_handle.h"
#include "app/state/ui_state.h"
#include "app/ui/overlay/smoothed_level.h"
#include "framework/ui/element/element.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::overlay {

// How often each part of the overlay was built, for tests and the benchmark.
struct OverlayCounts {
  std::uint64_t content_builds = 0;  // the pill
  std::uint64_t meter_builds = 0;
  std::uint64_t status_builds = 0;
};

class Overlay {
 public:
  static constexpr std::string_view TYPE_NAME = "murmel_app::ui::overlay::Overlay";

  // `ui_state` is the window's reactive copy of the shared state.
  Overlay(UiHandle handle, vesk_ui::Signal<state::UiState> ui_state,
          OverlayClock clock = [] { return std::chrono::steady_clock::now(); });

  // The overlay as a Component: its setup creates the meter state, the smoothed level, the
  // content key and the kept state, in that order, and returns the keyed region of the pill.
  vesk_ui::Element view() const;

  const std::shared_ptr<OverlayCounts>& counts() const { return counts_; }

 private:
  UiHandle handle_;
  vesk_ui::Signal<state::UiState> ui_state_;
  OverlayClock clock_;
  std::shared_ptr<OverlayCounts> counts_ = std::make_shared<OverlayCounts>();
};

}  // namespace murmel_app::ui::overlay
