/*
 * Advances the overlay meter by one exponential step per reading and turns its level into a coarse
 * rebuild key.
 */
#include "app/ui/overlay/smoothed_level.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/base/saturating.h"

namespace murmel_app::ui::overlay {

float step_level(MeterState& meter, float target, Instant now) {
  if (!std::isfinite(target)) target = 0.0f;
  const float previous = meter.level;
  double moved = 0.0;
  if (now >= meter.at) {
    const double dt = std::clamp(std::chrono::duration<double, std::milli>(now - meter.at).count(), 0.0,
                                 LONGEST_STEP_MS);
    const double time_constant = target > previous ? RISING_TIME_CONSTANT_MS : FALLING_TIME_CONSTANT_MS;
    // Rising for 60 ms covers 1 - 1/e, about 63% of the gap.
    moved = 1.0 - std::exp(-dt / time_constant);
  }
  const float next = previous + static_cast<float>(moved) * (target - previous);
  // `now` is stored even after a backward jump, so the next step counts from the new time.
  meter = MeterState{next, now};
  return next;
}

std::string meter_key(float level) {
  return std::to_string(vesk::saturating_cast<std::uint32_t>(std::round(level * 24.0f)));
}

}  // namespace murmel_app::ui::overlay
