/*
 * Checks how a redraw interval is chosen from the rate settings, an optional target rate, the
 * pacing flag and the display's refresh rate. A fixed rate wins over everything else; when
 * following the display, a target rate comes before the refresh rate, and an unusable refresh rate
 * falls back to 60 Hz.
 */
#include "framework/app/host_window/redraw_interval.h"

#include <gtest/gtest.h>

#include <limits>

namespace vesk_app {
namespace {

using std::chrono::nanoseconds;

// Intervals are rounded to the nearest nanosecond: 1 s / 144 gives 6'944'444, and 1 s / 60 gives
// 16'666'667.
TEST(RedrawIntervalTest, Table) {
  RateSettings follow;
  RateSettings fixed;
  fixed.mode = 0;
  fixed.fixed_rate = 120.0F;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    RedrawPacing pacing;
    std::optional<nanoseconds> interval;
  } cases[] = {
      {{follow, 30.0, true, {true, 144.0}}, nanoseconds(33'333'333)},  // the target rate wins over the display
      {{follow, std::nullopt, true, {true, 144.0}}, nanoseconds(6'944'444)},
      {{follow, std::nullopt, true, {true, 0.0}}, nanoseconds(16'666'667)},
      {{follow, std::nullopt, true, {true, nan}}, nanoseconds(16'666'667)},
      {{follow, std::nullopt, true, {true, 0.5}}, nanoseconds(16'666'667)},
      {{follow, std::nullopt, true, {false, 144.0}}, nanoseconds(16'666'667)},
      {{follow, std::nullopt, false, {true, 144.0}}, std::nullopt},  // unpaced
      {{fixed, 30.0, false, {true, 144.0}}, nanoseconds(8'333'333)},  // a fixed rate ignores the rest
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compute_redraw_interval(c.pacing), c.interval) << c.pacing.refresh.hz;
  }
}

// A negative target is not replaced by the fallback; the process ends.
TEST(RedrawIntervalDeathTest, ARateThatGivesNoDurationStops) {
  RateSettings follow;
  EXPECT_DEATH(compute_redraw_interval({follow, -5.0, true, {}}), "redraw interval");
}

}  // namespace
}  // namespace vesk_app
