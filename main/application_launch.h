#pragma once
// The windowed run's description of itself for the host: run options, the overlay panel, the
// menu-bar item, the menu bar, the scene and the handler of the host's events.
#include <functional>
#include <memory>

#include "app/service/ui_handle.h"
#include "app/state/ui_state.h"
#include "framework/app/app_loop/app_event.h"
#include "framework/app/launch_description.h"
#include "framework/ui/element/element.h"

namespace murmel_main {

// The main window's size at its first show: smaller while the welcome flow runs.
inline constexpr std::uint32_t kMainWidth = 720;
inline constexpr std::uint32_t kMainHeight = 520;
inline constexpr std::uint32_t kFirstRunWidth = 560;
inline constexpr std::uint32_t kFirstRunHeight = 440;

struct LaunchInputs {
  const murmel_app::state::UiState* first = nullptr;  // the first snapshot
  bool first_run = false;
  // The sink the host drains; the host control, the handles' callbacks and the handler post to it.
  vesk_app::AppEventSink sink;
  // Called on the main thread for every host event; shared with the host.
  std::shared_ptr<const std::function<void(const vesk_app::AppEvent&)>> handle_event;
  // What the overlay's view captures; without a shared state the overlay gets no view.
  murmel_app::UiHandle overlay_handle{};
};

// The overlay's root view is its window's factory; the main window's is `main_window_root_view`,
// which the start-up installs in the product root.
vesk_app::LaunchSpec application_launch_spec(const LaunchInputs& inputs);

// Each window's root: a runtime element whose mount builds the window through `linked` and mounts
// its view under a runtime handle. Until the windows' own views exist, the view is empty.
vesk_ui::Element overlay_root_view(const murmel_app::UiHandle& handle);
vesk_ui::Element main_window_root_view(const murmel_app::UiHandle& handle);

}  // namespace murmel_main
