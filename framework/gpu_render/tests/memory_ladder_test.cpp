/*
 * Checks which render settings are given up, and in what order, as the memory ladder steps down.
 * build_memory_ladder turns a quality tier and the post switches into a list of rungs, and
 * memory_ladder_step_down applies one rung per call to the config and the switches. The tests
 * compare the list with hand-written states, then check that stepping visits those same states and
 * fails once none is left.
 */
#include "framework/gpu_render/memory_ladder.h"

#include <gtest/gtest.h>

#include "framework/gpu_render/render_config.h"

namespace {

using namespace vesk_render;

constexpr PostSwitches kAllOn{0, 1, 1};
constexpr PostSwitches kAllOff{kDepthOfFieldOff, 0, 0};

TEST(MemoryLadder, RungsAreCumulativeInTheirFixedOrder) {
  const auto rungs = build_memory_ladder({1.0F, 2048, 2}, kAllOn);
  const std::vector<MemoryLadderStep> expected{
      {"shadow map size halved", {1.0F, 1024, 2}, kAllOn},
      {"fewer MSAA samples", {1.0F, 1024, 1}, kAllOn},
      {"depth of field off", {1.0F, 1024, 1}, {kDepthOfFieldOff, 1, 1}},
      {"ambient occlusion off", {1.0F, 1024, 1}, {kDepthOfFieldOff, 0, 1}},
      {"fewer MSAA samples", {1.0F, 1024, 0}, {kDepthOfFieldOff, 0, 1}},
      {"bloom off", {1.0F, 1024, 0}, kAllOff},
      {"shadow map size at its floor", {1.0F, 256, 0}, kAllOff},
  };
  EXPECT_EQ(rungs, expected);
}

TEST(MemoryLadder, ShadowRungsByBaseSize) {
  struct Case {
    std::uint32_t shadow;
    std::vector<std::string_view> labels;
  };
  // Halving must not go below 256: 300 / 2 = 150 and 511 / 2 = 255 would, so both go straight to
  // the floor. 512 halves exactly onto 256 and needs no second rung.
  const Case cases[] = {
      {256, {}},
      {300, {"shadow map size at its floor"}},
      {511, {"shadow map size at its floor"}},
      {512, {"shadow map size halved"}},
      {1024, {"shadow map size halved", "shadow map size at its floor"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shadow);
    std::vector<std::string_view> labels;
    // With MSAA at 0 and the switches off, only the shadow size can still change.
    for (const auto& rung : build_memory_ladder({1.0F, c.shadow, 0}, kAllOff)) labels.push_back(rung.label);
    EXPECT_EQ(labels, c.labels);
  }
  EXPECT_EQ(build_memory_ladder({1.0F, 300, 0}, kAllOff).back().tier.shadow_map_size, 256u);
}

TEST(MemoryLadder, StepsOnceThroughEveryRungAndTheActiveTierFollows) {
  // An adaptive ladder standing at a tier the memory ladder starts from.
  RenderConfig config = render_config_of(1, PresenterSettings{60, true, 1});
  config.ladder = std::vector<QualityTier>{{1.0F, 4096, 3}, {1.0F, 2048, 2}};
  config.step = 1;
  PostSwitches post = kAllOn;
  // Built before the first step, because stepping overwrites both config and post.
  const auto expected = build_memory_ladder(quality_active_tier(config), post);
  ASSERT_EQ(expected.size(), 7u);
  for (const MemoryLadderStep& rung : expected) {
    SCOPED_TRACE(rung.label);
    ASSERT_TRUE(memory_ladder_step_down(config, post));
    EXPECT_EQ(quality_active_tier(config), rung.tier);
    EXPECT_EQ(post, rung.post);
    EXPECT_FALSE(config.ladder.has_value());  // only the memory ladder decides now
  }
  EXPECT_FALSE(memory_ladder_step_down(config, post));
  EXPECT_FALSE(memory_ladder_step_down(config, post));
  EXPECT_EQ(quality_active_tier(config), expected.back().tier);
}

TEST(MemoryLadder, AnEmptyLadderFailsAtOnce) {
  RenderConfig config = render_config_of(0, PresenterSettings{60, false, 0});
  config.scene.shadow_map_size = 256;
  config.scene.msaa_level = 0;
  PostSwitches post = kAllOff;
  EXPECT_FALSE(memory_ladder_step_down(config, post));
  // The failed call leaves an empty ladder in the optional, which is distinct from having no
  // ladder.
  ASSERT_TRUE(config.memory_ladder.has_value());
  EXPECT_TRUE(config.memory_ladder->empty());
}

}  // namespace
