/*
 * Checks the frame timing against worked numbers: steps and alpha for ordinary, oversized and
 * non-finite intervals, the carry between frames, the takeover of rate settings and the scroll
 * easing. Nearly all timing cases start from one driver with a step of 1/60 s, and some then
 * change a single field to isolate the rule under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "framework/app/frame_drivers/frame_time.h"

namespace vesk_app {
namespace {

// At most five steps of 1/60 s run per frame, about 0.083 s, while an interval may reach 0.25 s.
// That gap is what lets a long frame exceed the step limit.
FrameDriver driver_with(double accumulator = 0.0) {
  FrameDriver driver;
  driver.fixed_step = 1.0 / 60.0;
  driver.max_steps = 5;
  driver.max_frame_interval = 0.25;
  driver.accumulator = accumulator;
  return driver;
}

TEST(FrameTime, FixedStepsFromTheFrameInterval) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string name;
    double dt;
    float scale_cell;
    std::uint32_t steps;
    double alpha;
    double alpha_tolerance;
    double interval;
  };
  // Alpha is the leftover time divided by the step: 0.008 s / (1/60 s) = 0.48. The backlog rows
  // expect about 1e-15 because roughly 2e-17 s divided by 1/60 s gives that. The non-finite and
  // negative rows use a tolerance of 0, as their result must be exactly zero.
  const Case cases[] = {
      // 0.1666… s are left after five steps; the modulo keeps ~2e-17 s of it.
      {"quarter second drops the backlog", 0.25, 0.0F, 5, 1e-15, 1e-14, 0.25},
      {"exactly one step", 1.0 / 60.0, 0.0F, 1, 0.0, 1e-9, 1.0 / 60.0},
      {"less than a step", 0.008, 0.0F, 0, 0.48, 1e-12, 0.008},
      {"NaN", kNaN, 0.0F, 0, 0.0, 0.0, 0.0},
      {"infinity", kInf, 0.0F, 0, 0.0, 0.0, 0.0},
      {"negative", -1.0, 0.0F, 0, 0.0, 0.0, 0.0},
      // 2 × 0.2 = 0.4 is clamped to 0.25, which is 15 steps' worth: five run, the rest goes.
      {"scaled interval clamped", 0.2, 2.0F, 5, 1e-15, 1e-14, 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new driver for each case, since the accumulator would otherwise carry time from one row
    // into the next.
    FrameDriver driver = driver_with();
    driver.control.time_scale->store(c.scale_cell);
    const vesk_time::FrameTime time = advance_frame_time(driver, c.dt);
    EXPECT_EQ(time.steps, c.steps);
    EXPECT_NEAR(time.alpha, c.alpha, c.alpha_tolerance);
    // The reported interval is clamped but not scaled, so the row with scale 2 expects 0.2 and not
    // 0.4 or 0.25.
    EXPECT_EQ(time.interval, c.interval);
    EXPECT_EQ(time.time_scale, c.scale_cell == 0.0F ? 1.0F : c.scale_cell);
    EXPECT_EQ(time.fixed_step, 1.0 / 60.0);
    EXPECT_GE(time.alpha, 0.0);
    EXPECT_LE(time.alpha, kLargestAlpha);
  }
}

TEST(FrameTime, ScaledIntervalIsClampedBeforeTheAccumulator) {
  // 2 × 0.2 clamped to 0.25 → 15 steps of backlog; with room for all of them, exactly 15 run.
  FrameDriver driver = driver_with();
  // The limit of five would hide the clamp, as both 0.25 s and 0.4 s fill it. With 100 allowed, an
  // unclamped 0.4 s would run 24 steps instead of 15.
  driver.max_steps = 100;
  driver.control.time_scale->store(2.0F);
  EXPECT_EQ(advance_frame_time(driver, 0.2).steps, 15U);
}

// NaN counts as an interval of 0, so the 0.008 s already held stays untouched and still gives
// alpha 0.48; a bad interval does not make the interpolation jump back to 0.
TEST(FrameTime, NonFiniteIntervalLeavesTheAccumulatorAndAlpha) {
  FrameDriver driver = driver_with(0.008);
  const vesk_time::FrameTime time = advance_frame_time(driver, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(driver.accumulator, 0.008);
  EXPECT_NEAR(time.alpha, 0.48, 1e-12);
}

// The interval of 0.1 s is valid, so the step alone is the cause. Alpha must be 0 even though the
// accumulator holds 0.1 s, because there is no usable step to divide by.
TEST(FrameTime, UnusableFixedStepRunsNoSteps) {
  for (const double step : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    FrameDriver driver = driver_with(0.1);
    driver.fixed_step = step;
    const vesk_time::FrameTime time = advance_frame_time(driver, 0.1);
    EXPECT_EQ(time.steps, 0U);
    EXPECT_EQ(time.alpha, 0.0);
    EXPECT_EQ(driver.accumulator, 0.1) << "accumulator unchanged";
  }
}

// The first 0.01 s is 0.6 of a step and only accumulates. The second brings the total to 0.02 s,
// which pays for one step and leaves about 0.0033 s.
TEST(FrameTime, FractionsCarryAcrossFrames) {
  FrameDriver driver = driver_with();
  EXPECT_EQ(advance_frame_time(driver, 0.01).steps, 0U);
  EXPECT_EQ(advance_frame_time(driver, 0.01).steps, 1U) << "0.02 s hold one step";
  EXPECT_NEAR(driver.accumulator, 0.02 - 1.0 / 60.0, 1e-15);
}

TEST(FrameTime, RateChangeIsTakenOverOnce) {
  FrameDriver driver = driver_with();
  EXPECT_FALSE(take_rate_settings(driver)) << "both follow the display";
  {
    // The inner block releases the mutex before take_rate_settings locks it again.
    std::lock_guard lock(driver.control.rate->mutex);
    driver.control.rate->settings.mode = 0;
    driver.control.rate->settings.extra = 7;
  }
  EXPECT_TRUE(take_rate_settings(driver));
  EXPECT_EQ(driver.rate_changed, 1);
  EXPECT_EQ(driver.rate_copy.extra, 7) << "the u16 is carried over";
  // Taking the settings over only ever sets the flag, so the test clears it by hand to show that a
  // second call with unchanged settings leaves it alone.
  driver.rate_changed = 0;
  EXPECT_FALSE(take_rate_settings(driver));
  EXPECT_EQ(driver.rate_changed, 0);
}

// Each variant differs from its base in one field, so a row shows whether that field alone counts
// as a change. Mode 2 plays the side that follows the display, where a differing fixed rate is
// ignored.
TEST(FrameTime, RateSettingsComparison) {
  auto fixed = [](std::uint32_t mode) {
    RateSettings settings;
    settings.mode = mode;
    return settings;
  };
  struct Case {
    std::string name;
    RateSettings copy;
    RateSettings settings;
    bool changed;
  };
  RateSettings other_rate = fixed(0);
  other_rate.fixed_rate = 30.0F;
  RateSettings other_byte = fixed(0);
  other_byte.second_flag = 1;
  RateSettings parameter_mode1 = fixed(1);
  parameter_mode1.parameter = 0.5F;
  RateSettings parameter_mode0 = fixed(0);
  parameter_mode0.parameter = 0.5F;
  RateSettings only_extra = fixed(0);
  only_extra.extra = 9;
  RateSettings display_rate = fixed(2);
  display_rate.fixed_rate = 30.0F;
  const Case cases[] = {
      {"one side follows the display", fixed(2), fixed(0), true},
      {"both follow the display, rates differ", fixed(2), display_rate, false},
      {"modes differ", fixed(0), fixed(1), true},
      {"fixed rates differ", fixed(0), other_rate, true},
      {"a byte differs", fixed(0), other_byte, true},
      {"parameter in mode 1", fixed(1), parameter_mode1, true},
      {"parameter outside mode 1", fixed(0), parameter_mode0, false},
      {"the u16 alone", fixed(0), only_extra, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rate_settings_changed(c.copy, c.settings), c.changed) << c.name;
  }
}

// After one frame at 60 Hz e^(-12/60) = e^-0.2, about 0.8187, of the distance remains, so the
// scroll has covered 18.13 of 100. The literal checks the rate constant independently of the
// formula. From 99.95 only 0.05 is left, under the snap distance of 0.1, so it lands on the target
// exactly.
TEST(FrameTime, SmoothScroll) {
  EXPECT_NEAR(smooth_scroll_toward(0.0F, 100.0F, 1.0 / 60.0, false), 100.0 * (1.0 - std::exp(-0.2)), 1e-4);
  EXPECT_NEAR(smooth_scroll_toward(0.0F, 100.0F, 1.0 / 60.0, false), 18.13, 0.005);
  EXPECT_EQ(smooth_scroll_toward(0.0F, 100.0F, 1.0 / 60.0, true), 100.0F) << "reduced motion lands at once";
  EXPECT_EQ(smooth_scroll_toward(99.95F, 100.0F, 1.0 / 60.0, false), 100.0F) << "within the snap distance";
}

}  // namespace
}  // namespace vesk_app
