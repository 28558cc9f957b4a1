/*
 * Supplies the timing arithmetic of a frame: taking over shared rate settings, turning an interval
 * into fixed steps plus a leftover fraction, and easing the scroll position. The driver carries
 * the state between calls, above all the accumulator, which holds time not yet spent on steps.
 */
#include "framework/app/frame_drivers/frame_time.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vesk_app {

bool rate_settings_changed(const RateSettings& copy, const RateSettings& settings) {
  const bool copy_follows = copy.mode == RateSettings::kFollowDisplay;
  const bool settings_follow = settings.mode == RateSettings::kFollowDisplay;
  if (copy_follows != settings_follow) return true;
  if (copy_follows) return false;
  if (copy.mode != settings.mode || copy.fixed_rate != settings.fixed_rate || copy.first_flag != settings.first_flag ||
      copy.second_flag != settings.second_flag) {
    return true;
  }
  return settings.mode == 1 && copy.parameter != settings.parameter;
}

bool take_rate_settings(FrameDriver& driver) {
  RateSettings settings;
  {
    // The lock covers only the copy; comparing and storing work on the local snapshot.
    std::lock_guard lock(driver.control.rate->mutex);
    settings = driver.control.rate->settings;
  }
  if (!rate_settings_changed(driver.rate_copy, settings)) return false;
  driver.rate_copy = settings;
  driver.rate_changed = 1;
  return true;
}

double clamp_frame_interval(double dt, double maximum) {
  // Has to come first: std::max(NaN, 0.0) returns the NaN, and an infinite interval would
  // otherwise become the maximum instead of 0.
  if (!std::isfinite(dt)) return 0.0;
  return std::min(std::max(dt, 0.0), std::max(maximum, 0.0));
}

vesk_time::FrameTime advance_frame_time(FrameDriver& driver, double dt) {
  const double interval = clamp_frame_interval(dt, driver.max_frame_interval);
  const float cell = driver.control.time_scale->load(std::memory_order_relaxed);
  // A cell of 0 stands for normal speed, so storing 0 does not stop time.
  const float scale = cell == 0.0F ? 1.0F : cell;
  // Clamped again because scaling can leave the range: a scale of -1 gives 0 here.
  const double scaled = clamp_frame_interval(static_cast<double>(scale) * interval, driver.max_frame_interval);

  const double step = driver.fixed_step;
  std::uint32_t steps = 0;
  double alpha = 0.0;
  if (std::isfinite(step) && step > 0.0) {
    // Absorbs the rounding of an interval that is one step "exactly".
    const double tolerance = 1e-9 * step;
    driver.accumulator += scaled;
    while (driver.accumulator + tolerance >= step && steps < driver.max_steps) {
      // The tolerance can admit a step slightly larger than the accumulator; the floor at 0 keeps
      // that difference from turning into a debt.
      driver.accumulator = std::max(driver.accumulator - step, 0.0);
      ++steps;
    }
    if (driver.accumulator + tolerance >= step) {
      // Reached when the step limit ended the loop with whole steps still owed. The modulo drops
      // them, and because rounding can leave almost a full step behind, a remainder within the
      // tolerance of one is set to 0.
      driver.accumulator = std::fmod(driver.accumulator, step);
      if (driver.accumulator + tolerance >= step) driver.accumulator = 0.0;
    }
    alpha = std::min(std::max(driver.accumulator / step, 0.0), kLargestAlpha);
  }
  return vesk_time::FrameTime{driver.frame_counter, step, interval, alpha, scale, steps};
}

float smooth_scroll_toward(float current, float target, double dt, bool reduced_motion) {
  const double remaining = static_cast<double>(target) - static_cast<double>(current);
  if (std::abs(remaining) > kSmoothScrollSnap && !reduced_motion) {
    // Exponential decay makes the result independent of the frame rate, apart from rounding: two
    // frames of dt/2 leave the same distance as one of dt. At dt = 1/60 the factor is 1 - e^-0.2,
    // about 0.181.
    return static_cast<float>(current + remaining * (1.0 - std::exp(-kSmoothScrollRate * dt)));
  }
  return target;
}

}  // namespace vesk_app
