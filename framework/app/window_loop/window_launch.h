#pragma once
// What a windowed run takes from the application's launch description: its windows, menu-bar item
// and main menu, its event handler, its command queue and its lifecycle hooks. A product root
// without one runs its "main" window alone with a fresh command queue.
#include <memory>
#include <optional>
#include <vector>

#include "framework/app/app_loop/event_sink.h"
#include "framework/app/launch_description.h"
#include "framework/app/lifecycle_hook.h"
#include "framework/app/menu_description.h"
#include "framework/app/window_description.h"

namespace vesk_app {

struct WindowLaunch {
  std::vector<WindowSpec> windows;
  std::optional<TraySpec> tray;
  std::optional<std::vector<MenuSpec>> menu_bar;
  std::optional<DesktopEventHandler> event_handler;
  AppEventSink command_queue = new_app_event_sink();
  std::vector<std::shared_ptr<LifecycleHook>> lifecycle_hooks;
};

// The window parts of a launch description, sharing its command queue and event handler.
WindowLaunch window_launch_from(const LaunchSpec& spec, std::vector<std::shared_ptr<LifecycleHook>> hooks = {});

}  // namespace vesk_app
