/*
 * Creates the fixed-step frame driver after pushing the configured step and rate into the root,
 * its worlds and the shared settings.
 */
#include "framework/app/product_root/frame_driver.h"

#include <cmath>
#include <mutex>

#include "framework/app/product_root/host_sync.h"

namespace vesk_app {

bool set_shared_fixed_rate(SharedRateSettings& shared, float frames_per_second) {
  const std::lock_guard lock(shared.mutex);
  return set_fixed_rate(shared.settings, frames_per_second);
}

std::expected<FrameDriver, AppConfigError> FrameDriver::create(const AppConfig& config, ProductRoot& root) {
  // A refused configuration returns here, before the root, the worlds or the shared rate have been
  // touched.
  if (std::optional<AppConfigError> error = validate_app_config(config)) return std::unexpected(*error);
  if (std::isfinite(config.fixed_dt) && config.fixed_dt > 0.0) {
    root.fixed_step = config.fixed_dt;
    for_each_hosted_world(root, [&](vesk_ecs::World& world) { set_world_time_step(world, config.fixed_dt); });
  }
  set_shared_fixed_rate(*root.control.rate, config.present_settings.frames_per_second);

  FrameDriver driver;
  driver.frame_limit = config.frame_limit;
  driver.control = root.control;
  {
    // The setter above has released this mutex by now; it is not recursive, so nesting the two
    // locks would deadlock.
    const std::lock_guard lock(root.control.rate->mutex);
    driver.rate_copy = root.control.rate->settings;
  }
  driver.fixed_step = config.fixed_dt;
  driver.max_frame_interval = config.max_frame_dt;
  driver.max_steps = config.max_steps_per_frame;
  return driver;
}

}  // namespace vesk_app
