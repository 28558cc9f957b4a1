#pragma once
// Fixed-step frame timing of one window or of the headless run. Making one also prepares the run
// clock: the configuration is checked again and its fixed step reaches the product root and every
// hosted world.
#include <cstdint>
#include <expected>
#include <optional>

#include "framework/app/app_config.h"
#include "framework/app/product_root/host_resources.h"
#include "framework/app/product_root/product_root.h"

namespace vesk_app {

struct FrameDriver {
  std::optional<std::uint64_t> frame_limit;
  AppControlHandles control;
  // The rate settings last taken over from the shared ones.
  RateSettings rate_copy;
  double fixed_step = 1.0 / 60.0;
  double max_frame_interval = 0.25;
  double accumulator = 0.0;
  std::uint32_t max_steps = 5;
  std::uint64_t frame_counter = 0;
  std::uint64_t total_steps = 0;
  std::uint8_t rate_changed = 0;
  bool has_interval = false;
  double last_interval = 0.0;

  // Validates the configuration, stores its fixed step in the root and its worlds, and shares the
  // root's three control handles. The configuration's rate goes through the rate setter: a rate
  // that is not a positive finite number keeps the default 60.0.
  static std::expected<FrameDriver, AppConfigError> create(const AppConfig& config, ProductRoot& root);
};

// Sets the shared fixed rate under its mutex; false, and nothing changes, for a refused rate.
bool set_shared_fixed_rate(SharedRateSettings& shared, float frames_per_second);

}  // namespace vesk_app
