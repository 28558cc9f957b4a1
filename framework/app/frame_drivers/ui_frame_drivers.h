#pragma once
// The two operations that move a window's UI forward in time. The pump runs on every tick: it
// completes the asynchronous UI work (background completions, woken work, timers), ticks the
// hosted applications and keeps the mount and its regions current. The frame update runs once per
// drawn frame: fixed steps with their interpolation alpha, the UI's clocks, the steps of the
// hosted applications, the `FrameTime` of every hosted world and the bounded reactive flush. Main
// thread only.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/app/frame_drivers/frame_time.h"
#include "framework/app/product_root/frame_driver.h"
#include "framework/app/product_root/hosted_app.h"
#include "framework/app/product_root/product_root.h"
#include "framework/base/clock.h"
#include "framework/ui/async_schedule.h"

namespace vesk_app {

struct PumpOptions {
  // The polling budget is measured on this clock.
  std::shared_ptr<const vesk::Clock> clock = vesk::system_clock();
  // How long a stepped run's pump waits for outstanding background work, in total.
  std::chrono::nanoseconds background_wait_limit = vesk_ui::default_background_wait_limit;
};

// Every hosted application of the root in visiting order: the root's own Runtime Views, then each
// region output's, in list order.
void for_each_hosted_app(ProductRoot& root, const std::function<void(HostedApp&)>& visit);

// The region update with a fresh text context and the root's run seed current; the thread's
// previous seed is back afterwards.
void refresh_region_geometry(ProductRoot& root);

// Once per tick: builds the UI host if needed, adds max(dt, 0) (0 for a non-finite dt) to the
// elapsed clock and the arena's async clock, takes over the logical size, drives the arena's
// asynchronous work (vesk_ui::drive_async_work, with the root's owner arena telling which owners
// are still registered), ticks every hosted application, then refreshes the regions and the UI
// host.
void pump_async_work(ProductRoot& root, double dt, const PumpOptions& options = {});

// Once per drawn frame; returns this frame's timing after counting the frame.
vesk_time::FrameTime update_ui_frame(FrameDriver& driver, ProductRoot& root, double dt);

}  // namespace vesk_app
