/*
 * Turns a window's rate settings into the time between redraws, taking a fixed rate first, then
 * the target rate, then the display's.
 */
#include "framework/app/host_window/redraw_interval.h"

#include <cmath>
#include <fmt/format.h>

#include "framework/base/fatal.h"

namespace vesk_app {
namespace {

constexpr double kFallbackRefreshHz = 60.0;

std::chrono::nanoseconds interval_of(double seconds) {
  const double nanos = std::round(seconds * 1e9);
  // A rate of 0 arrives here as infinity. The upper limit rounds up to 2^63 as a double, so `>=`
  // is needed to keep the cast below in range.
  if (!std::isfinite(nanos) || nanos < 0.0 ||
      nanos >= static_cast<double>(std::chrono::nanoseconds::max().count())) {
    vesk::fatal(fmt::format("redraw interval of {} s cannot be a duration", seconds));
  }
  return std::chrono::nanoseconds(static_cast<std::int64_t>(nanos));
}

}  // namespace

std::optional<std::chrono::nanoseconds> compute_redraw_interval(const RedrawPacing& pacing) {
  if (pacing.rate.mode != RateSettings::kFollowDisplay) return interval_of(1.0 / pacing.rate.fixed_rate);
  if (pacing.target_fps) return interval_of(1.0 / *pacing.target_fps);
  if (!pacing.display_pacing) return std::nullopt;
  // A display reporting 0.5 Hz is paced at 60 Hz instead: 16,666,667 ns rather than two seconds.
  const double hz = pacing.refresh.known && std::isfinite(pacing.refresh.hz) && pacing.refresh.hz >= 1.0
                        ? pacing.refresh.hz
                        : kFallbackRefreshHz;
  return interval_of(1.0 / hz);
}

}  // namespace vesk_app
