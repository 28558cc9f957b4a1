#pragma once
// The minimum time between a window's redraw requests, computed at its first show and again
// after a resize moves it to another display.
#include <chrono>
#include <optional>

#include "framework/app/product_root/host_resources.h"
#include "framework/app/shell/window_queries.h"

namespace vesk_app {

struct RedrawPacing {
  RateSettings rate;
  // The run options' target rate, frames per second.
  std::optional<double> target_fps;
  bool display_pacing = true;
  DisplayRefresh refresh;
};

// A window following the display: 1 / target rate, else with display pacing 1 / the display's
// rate (60 Hz when unknown, not finite or below 1 Hz), else unpaced (none). A fixed-rate window:
// 1 / its rate. A rate that gives a negative, infinite or overflowing interval is a programming
// error and stops the program.
std::optional<std::chrono::nanoseconds> compute_redraw_interval(const RedrawPacing& pacing);

}  // namespace vesk_app
