#pragma once
// A window of the application hosted as a small application of its own: a world with the fixed
// resources every window's world holds and one system that takes the shared revision over once
// per frame, so that the views learn of a change without taking the state's lock while it stands
// still.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/shared_ui_state.h"
#include "app/ui/host/revision.h"
#include "framework/app/world_update/app_world_update.h"
#include "framework/assets/asset_server.h"
#include "framework/ecs/world.h"

namespace murmel_app::ui {

// The closures whose views the two windows show; each window's system is named after its view.
inline constexpr std::string_view kOverlayView = "murmel_app::ui::overlay::Overlay::{{closure}}";
inline constexpr std::string_view kMainWindowView = "murmel_app::ui::settings::MainWindow::{{closure}}";

// What the host hands a window's set-up.
struct LinkedSetup {
  std::string_view view = kOverlayView;
  // The process's asset server; the world gets one only when the process has it.
  std::shared_ptr<vesk_assets::AssetServer> assets;
};

struct HostedWindow {
  vesk_app::AppWorldRunner runner;  // its world's schedule holds the window's system
  std::shared_ptr<state::SharedUiState> shared;
  // Called by the host after each frame: this frame's intents and host events are consumed.
  std::function<void(vesk_ecs::World&)> clear;
  // The type names of the resources in the order they were inserted (the world keeps no order).
  std::vector<std::string_view> resource_names;
};

// "murmel_app::ui::linked<" + view + ">::{{closure}}::{{closure}}::{{closure}}".
std::string window_system_name(std::string_view view);

HostedWindow linked(const LinkedSetup& setup, std::shared_ptr<state::SharedUiState> shared);

// One update of the window's world; the window's own systems never fail it, so no error text.
void run_window_frame(HostedWindow& window);

// Empties the intents list and the host's input events of the world.
void clear_window_frame(vesk_ecs::World& world);

}  // namespace murmel_app::ui
