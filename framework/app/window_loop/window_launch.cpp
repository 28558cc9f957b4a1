/*
 * Copies the window-related fields out of a launch description, leaving the description as it was,
 * and moves the separately passed lifecycle hooks in beside them.
 */
#include "framework/app/window_loop/window_launch.h"

#include <utility>

namespace vesk_app {

WindowLaunch window_launch_from(const LaunchSpec& spec, std::vector<std::shared_ptr<LifecycleHook>> hooks) {
  WindowLaunch launch;
  launch.windows = spec.windows;
  launch.tray = spec.tray;
  launch.menu_bar = spec.menu_bar;
  launch.event_handler = spec.event_handler;
  launch.command_queue = spec.command_queue;
  launch.lifecycle_hooks = std::move(hooks);
  return launch;
}

}  // namespace vesk_app
