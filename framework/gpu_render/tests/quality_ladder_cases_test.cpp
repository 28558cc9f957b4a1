// The quality ladder's edge cases as the render model names them, checked against the
// configuration's own ladder: the presets' ladders, the shadow halving, the budget floor and the
// floor modes on the longest ladder.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "framework/gpu_render/render_config.h"

namespace {

using vesk_render::QualityTier;
using vesk_render::RenderConfig;

RenderConfig adaptive_config_of(std::uint8_t tier, float target_fps = 60) {
  return vesk_render::render_config_of(tier, {.target_fps = target_fps, .ladder = true, .tier = tier});
}

TEST(QualityLadderCases, EachPresetsLadder) {
  struct Case {
    std::uint8_t tier;
    std::vector<QualityTier> ladder;
  };
  const Case cases[] = {
      {0, {{0.75f, 512, 0}, {0.75f, 256, 0}, {0.7f, 256, 0}, {0.6f, 256, 0}, {0.5f, 256, 0}}},
      {1,
       {{1.0f, 1024, 2}, {0.9f, 1024, 2}, {0.9f, 512, 2}, {0.9f, 512, 1}, {0.8f, 512, 1}, {0.8f, 256, 1},
        {0.7f, 256, 1}, {0.7f, 256, 0}, {0.6f, 256, 0}, {0.5f, 256, 0}}},
      {2,
       {{1.0f, 2048, 2}, {0.9f, 2048, 2}, {0.9f, 1024, 2}, {0.9f, 1024, 1}, {0.8f, 1024, 1}, {0.8f, 512, 1},
        {0.7f, 512, 1}, {0.7f, 512, 0}, {0.6f, 512, 0}, {0.6f, 256, 0}, {0.5f, 256, 0}}},
      {3,
       {{1.0f, 4096, 0}, {0.9f, 4096, 0}, {0.9f, 2048, 0}, {0.8f, 2048, 0}, {0.8f, 1024, 0}, {0.7f, 1024, 0},
        {0.6f, 1024, 0}, {0.6f, 256, 0}, {0.5f, 256, 0}}},
  };
  for (const Case& c : cases) {
    const RenderConfig config = adaptive_config_of(c.tier);
    ASSERT_TRUE(config.ladder);
    EXPECT_EQ(*config.ladder, c.ladder) << int(c.tier);
  }
}

TEST(QualityLadderCases, StepsOnTheirEdges) {
  struct Case {
    vesk_render::QualityStep step;
    QualityTier from;
    QualityTier to;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {vesk_render::ShadowHalved{}, {1.0f, 514, 0}, {1.0f, 257, 0}},
      {vesk_render::ShadowHalved{}, {1.0f, 513, 0}, {1.0f, 256, 0}},
      {vesk_render::ShadowHalved{}, {1.0f, 300, 0}, {1.0f, 256, 0}},
      {vesk_render::ScaleAtMost{nan}, {0.8f, 512, 0}, {0.8f, 512, 0}},  // a NaN cap keeps the scale
      {vesk_render::ScaleAtMost{nan}, {0.3f, 512, 0}, {0.5f, 512, 0}},  // and still floors it
      {vesk_render::MsaaLower{}, {1.0f, 512, 1}, {1.0f, 512, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vesk_render::apply_quality_step(c.step, c.from), c.to) << c.from.shadow_map_size;
  }
}

TEST(QualityLadderCases, ATargetBelowOneFramePerSecondIsASecondsBudget) {
  for (const float fps : {0.0f, 0.5f, -10.0f}) EXPECT_EQ(adaptive_config_of(1, fps).budget_ms, 1000.0f) << fps;
  EXPECT_EQ(adaptive_config_of(1, 1.0f).budget_ms, 1000.0f);
  EXPECT_EQ(adaptive_config_of(1, 2.0f).budget_ms, 500.0f);
}

// Wall-clock frames of `interval_ms` each.
void feed_wall_clock_frames(RenderConfig& config, double& now_ms, int count, double interval_ms) {
  for (int i = 0; i < count; ++i) {
    now_ms += interval_ms;
    vesk_render::quality_ladder_update_at(config, now_ms, std::nullopt);
  }
}

TEST(QualityLadderCases, FloorModesOnTheElevenStepLadder) {
  // Mode 4 pins the last step at the first timed frame, fast or not.
  RenderConfig pinned = adaptive_config_of(2);
  pinned.ladder_floor_mode = 4;
  double pinned_now = 0;
  feed_wall_clock_frames(pinned, pinned_now, 2, 1);
  EXPECT_EQ(pinned.step, 10u);
  EXPECT_EQ(vesk_render::quality_active_tier(pinned), (QualityTier{0.5f, 256, 0}));

  // Mode 3: last index 10, floor 10 - 5 = 5. Slow frames still go lower; fast ones never higher.
  RenderConfig middle = adaptive_config_of(2);
  middle.ladder_floor_mode = 3;
  double now = 0;
  feed_wall_clock_frames(middle, now, 2, 1);
  EXPECT_EQ(middle.step, 5u);
  feed_wall_clock_frames(middle, now, 25, 100);
  EXPECT_EQ(middle.step, 6u);
  for (int round = 0; round < 4; ++round) feed_wall_clock_frames(middle, now, 5000, 1);
  EXPECT_EQ(middle.step, 5u);
}

}  // namespace
