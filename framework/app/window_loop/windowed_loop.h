#pragma once
// The state a windowed run hands to the shell as its handler: the loop's own record, and what it
// reads time from, reaches the rest of the host through and builds its menus with.
#include <memory>

#include "framework/app/host_window/host_window.h"
#include "framework/app/menus/menu_library.h"
#include "framework/app/product_root/host_environment.h"
#include "framework/app/window_loop/loop_ports.h"
#include "framework/app/window_loop/posted_strings.h"
#include "framework/base/clock.h"

namespace vesk_app {

struct WindowedLoop {
  AppLoop app;
  std::shared_ptr<const vesk::Clock> clock = vesk::system_clock();
  std::shared_ptr<LoopPorts> ports;
  // None: a launch with a menu-bar item or main menu fails to create them.
  std::shared_ptr<MenuLibrary> menu_library;
  // What the environment refresh applied last.
  HostEnvironmentApplyState environment;
  PostedStringQueue* posted_strings = &posted_string_queue();
  // Set by the first resumption. A shell without resume events (X11) starts the application at
  // its first iteration instead.
  bool started = false;
};

}  // namespace vesk_app
