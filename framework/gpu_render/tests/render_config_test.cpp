/*
 * Checks how render settings are derived and how the quality ladder trades image quality for frame
 * time. A tier number or an adapter type becomes a RenderConfig, whose ladder is a list of tiers
 * from best to cheapest. Updates then feed it frame times, taken from GPU pass timings or from the
 * interval between calls, and the smoothed time moves config.step down or up. The ladder tests
 * drive a time value by hand, so their results do not depend on real speed. Other tests build a
 * context on a real library, and the shared contexts are reused between tests.
 */
#include "framework/gpu_render/render_config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_gpu::Backend;
using vesk_gpu::ScriptedTable;
namespace c = vesk_gpu::c;
using vesk_render_testing::make_context;
using vesk_render_testing::real_library;
using vesk_render_testing::shared_context;

// Used only as input. NaN is unequal to itself, so an expected value holding it could never match.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(QualityStep, EachKindStepsOneField) {
  struct Case {
    QualityStep step;
    QualityTier from;
    QualityTier to;
  };
  // Halving is an integer division with a floor of 256: 514 gives 257, 513 rounds down to 256, and
  // 128 would give 64 but is lifted to 256. ShadowAtMost has no such floor and leaves 128 alone.
  const Case cases[] = {
      {ScaleAtMost{0.8f}, {nan, 1024, 2}, {0.8f, 1024, 2}},  // a NaN scale becomes the cap
      {ScaleAtMost{0.9f}, {0.7f, 1024, 2}, {0.7f, 1024, 2}},
      {ScaleAtMost{0.3f}, {1.0f, 1024, 2}, {0.5f, 1024, 2}},  // never below 0.5
      {ScaleAtMost{0.9f}, {0.2f, 1024, 2}, {0.5f, 1024, 2}},
      {ShadowHalved{}, {1.0f, 514, 2}, {1.0f, 257, 2}},
      {ShadowHalved{}, {1.0f, 513, 2}, {1.0f, 256, 2}},
      {ShadowHalved{}, {1.0f, 128, 2}, {1.0f, 256, 2}},
      {MsaaLower{}, {1.0f, 1024, 3}, {1.0f, 1024, 2}},
      {MsaaLower{}, {1.0f, 1024, 0}, {1.0f, 1024, 0}},  // 0 stays 0
      {ShadowAtMost{256}, {1.0f, 4096, 0}, {1.0f, 256, 0}},
      {ShadowAtMost{256}, {1.0f, 128, 0}, {1.0f, 128, 0}},
  };
  for (const Case& step_case : cases) {
    const QualityTier stepped = apply_quality_step(step_case.step, step_case.from);
    EXPECT_EQ(stepped, step_case.to) << "step " << step_case.step.index() << " from " << step_case.from.render_scale
                                     << ", " << step_case.from.shadow_map_size << ", "
                                     << int(step_case.from.msaa_level);
  }
}

TEST(RenderConfig, TheTierTableSetsTheBaseTierAndTheSceneBlock) {
  struct Case {
    std::uint8_t tier;
    SceneSettings scene;
  };
  const Case cases[] = {
      {0, {0.75f, 512, 0, 0, 0, 0, 2, 0, 0}},
      {1, {1.0f, 1024, 2, 1, 2, 1, 0, 0, 1}},
      {2, {1.0f, 2048, 2, 2, 2, 2, 1, 1, 1}},
      {3, {1.0f, 4096, 4, 3, 0, 3, 1, 1, 1}},
      {9, {1.0f, 4096, 4, 3, 0, 3, 1, 1, 1}},  // beyond the table: the highest tier
  };
  for (const Case& tier_case : cases) {
    // The settings name tier 0 in each round, yet the expected scene follows the first argument,
    // so that argument decides.
    const RenderConfig config = render_config_of(tier_case.tier, {.target_fps = 60, .ladder = false, .tier = 0});
    // The cast matters: a std::uint8_t streams as a character, not as a number.
    EXPECT_EQ(config.scene, tier_case.scene) << int(tier_case.tier);
    // Without a ladder there is no step to look up, so the active tier is the base tier.
    EXPECT_EQ(quality_active_tier(config), base_tier(config));
    EXPECT_FALSE(config.ladder);
    EXPECT_FALSE(config.emissive_layers);
    EXPECT_EQ(config.ui_render_selector, 1);
    EXPECT_EQ(config.sample_source, SampleSource::none);
    EXPECT_EQ(config.step_up_wait, 300u);
    EXPECT_FLOAT_EQ(config.frame_budget_ms, 1000.0f / 60);
  }
  EXPECT_EQ(tier_for_device_type(vesk_gpu::DeviceType::cpu), 0);
  EXPECT_EQ(tier_for_device_type(vesk_gpu::DeviceType::discrete), 3);
  for (auto type : {vesk_gpu::DeviceType::integrated, vesk_gpu::DeviceType::virtual_gpu, vesk_gpu::DeviceType::other}) {
    EXPECT_EQ(tier_for_device_type(type), 1);
  }
}

TEST(RenderConfig, TheTierOneLadderAndTheBudget) {
  const RenderConfig config = render_config_of(1, {.target_fps = 0, .ladder = true, .tier = 1});
  ASSERT_TRUE(config.ladder);
  // The list starts at the tier's own values, and each entry changes one field of the entry before
  // it. Scale, shadow size and MSAA take turns until the first two reach their floors of 0.5 and
  // 256 and MSAA reaches 0.
  const std::vector<QualityTier> expected = {
      {1.0f, 1024, 2}, {0.9f, 1024, 2}, {0.9f, 512, 2}, {0.9f, 512, 1}, {0.8f, 512, 1},
      {0.8f, 256, 1},  {0.7f, 256, 1},  {0.7f, 256, 0}, {0.6f, 256, 0}, {0.5f, 256, 0},
  };
  EXPECT_EQ(*config.ladder, expected);
  EXPECT_EQ(config.budget_ms, 1000.0f);  // a target of 0 frames per second
  EXPECT_EQ(config.frame_budget_ms, 1000.0f);
  // A target that is not a number aims at one frame per second too, not at a NaN budget.
  EXPECT_EQ(render_config_of(1, {.target_fps = nan, .ladder = true, .tier = 1}).budget_ms, 1000.0f);
  // 1000 ms / 50 frames = 20 ms.
  EXPECT_EQ(render_config_of(1, {.target_fps = 50, .ladder = true, .tier = 1}).budget_ms, 20.0f);
}

// The adapter's type decides tier 255: a discrete GPU (scripted on the Null device) and lavapipe,
// a CPU adapter.
TEST(RenderConfig, Tier255ComesFromTheAdapter) {
  const PresenterSettings from_adapter{.target_fps = 60, .ladder = false, .tier = tier_from_adapter};
  {
    auto real = real_library();
    VESK_END_TEST_WITHOUT(real);
    // Declared before the context made from its library, so it is destroyed after it. The
    // enclosing block ends both before the Vulkan half begins.
    ScriptedTable script(*real);
    // The lambda captures nothing and so finds the real table through active(). The real call has
    // to come first: it fills the struct, and only then can the type be replaced without being
    // overwritten.
    script.scripted.adapter_get_info = [](c::WGPUAdapter adapter, c::WGPUAdapterInfo* info) {
      const c::WGPUStatus status = ScriptedTable::active().real().adapter_get_info(adapter, info);
      info->adapterType = c::WGPUAdapterType::DiscreteGPU;
      return status;
    };
    auto made = make_context(script.library(), Backend::null);
    ASSERT_TRUE(made) << made.error();
    const RenderConfig config = compositor_render_config(**made, from_adapter, false);
    EXPECT_EQ(config.scene.shadow_map_size, 4096u);
    EXPECT_EQ(config.scene.msaa_level, 0);
    EXPECT_EQ(config.scene.tier, 3);
    EXPECT_FALSE(config.pass_timer);
  }
  const auto& lavapipe = shared_context(Backend::vulkan);
  VESK_END_TEST_WITHOUT(lavapipe);
  const RenderConfig config = compositor_render_config(**lavapipe, from_adapter, false);
  EXPECT_EQ(config.scene.render_scale, 0.75f);
  EXPECT_EQ(config.scene.tier, 0);
}

// A ladder of tier 1 fed chosen samples at 16 ms intervals of a hand-driven clock.
struct Ladder {
  RenderConfig config = render_config_of(1, {.target_fps = 60, .ladder = true, .tier = 1});
  double now_ms = 1000;

  // Passing no timings makes the update measure the time since the previous update, so interval_ms
  // becomes the sample from the second call on.
  void cpu_frames(int count, double interval_ms) {
    for (int i = 0; i < count; ++i) {
      now_ms += interval_ms;
      quality_ladder_update_at(config, now_ms, std::nullopt);
    }
  }
  // The one pass accounts for the whole total, and total_ms is the sample. The 16 ms clock step
  // does not affect it.
  void gpu_frames(int count, float total_ms) {
    const std::optional<PassTimings> timings = PassTimings{{{"scene", total_ms}}, total_ms};
    for (int i = 0; i < count; ++i) {
      now_ms += 16;
      quality_ladder_update_at(config, now_ms, timings);
    }
  }
};

TEST(QualityLadder, TwentyOverBudgetFramesStepDownOnceAndTheCountRestarts) {
  Ladder ladder;
  ladder.gpu_frames(19, 100);
  EXPECT_EQ(ladder.config.step, 0u);
  EXPECT_EQ(ladder.config.over_budget_frames, 19u);
  EXPECT_EQ(ladder.config.sample_source, SampleSource::gpu_pass_timings);
  ASSERT_TRUE(ladder.config.last_pass_timings);
  EXPECT_EQ(ladder.config.last_pass_timings->passes.front().label, "scene");
  ladder.gpu_frames(1, 100);
  EXPECT_EQ(ladder.config.step, 1u);
  EXPECT_EQ(ladder.config.over_budget_frames, 0u);
  // A step discards the average, so the next sample starts a new one and slow frames from the old
  // step are not held against the new one. That is why another 20 frames are needed below.
  EXPECT_FALSE(ladder.config.smoothed_valid);
  EXPECT_EQ(quality_active_tier(ladder.config), (QualityTier{0.9f, 1024, 2}));
  ladder.gpu_frames(19, 100);
  EXPECT_EQ(ladder.config.step, 1u);
  ladder.gpu_frames(1, 100);
  EXPECT_EQ(ladder.config.step, 2u);
  // With GPU timings a step up needs 120 frames well under budget (below 0.75 of it).
  ladder.gpu_frames(200, 14);  // under budget, but not well under
  EXPECT_EQ(ladder.config.step, 2u);
  EXPECT_EQ(ladder.config.under_budget_frames, 0u);
  // The smoothed time (0.1 of each new sample) falls below 12.5 ms at the second 5 ms frame.
  ladder.gpu_frames(120, 5);
  EXPECT_EQ(ladder.config.step, 2u);
  ladder.gpu_frames(1, 5);
  EXPECT_EQ(ladder.config.step, 1u);
  EXPECT_TRUE(ladder.config.last_step_was_up);
  // The step up came with the very last frame and the ring is still full, so a step does not clear
  // the history.
  EXPECT_EQ(ladder.config.frame_ms_history.size(), FrameTimeRing::capacity);
}

TEST(QualityLadder, CpuTimingsWaitLongerAfterAStepUpTheyRegret) {
  Ladder ladder;
  ladder.cpu_frames(1, 16);  // the first update has no interval: nothing recorded
  EXPECT_EQ(ladder.config.sample_source, SampleSource::none);
  EXPECT_TRUE(ladder.config.frame_ms_history.empty());
  ladder.cpu_frames(20, 100);
  ASSERT_EQ(ladder.config.step, 1u);
  EXPECT_EQ(ladder.config.sample_source, SampleSource::cpu_frame_interval);
  // Every frame that is not over budget counts towards the wait, fast or not.
  ladder.cpu_frames(299, 17);
  EXPECT_EQ(ladder.config.step, 1u);
  ladder.cpu_frames(1, 17);
  EXPECT_EQ(ladder.config.step, 0u);
  // Slow again within 140 frames of that step up: the wait doubles, up to 4800.
  for (std::uint32_t wait : {600u, 1200u, 2400u, 4800u, 4800u}) {
    ladder.cpu_frames(20, 100);
    ASSERT_EQ(ladder.config.step, 1u);
    EXPECT_EQ(ladder.config.step_up_wait, wait);
    // The step down restarted the count, so the full wait has to pass again. One frame short of it
    // must change nothing.
    ladder.cpu_frames(static_cast<int>(wait) - 1, 5);
    EXPECT_EQ(ladder.config.step, 1u);
    ladder.cpu_frames(1, 5);
    ASSERT_EQ(ladder.config.step, 0u) << wait;
  }
  // Slow only after 140 frames: no regret, the wait stays. The smoothed time needs two slow
  // frames to pass the budget, so 25 frames make 20 over budget.
  ladder.cpu_frames(150, 5);
  // From an average of 5, the first slow frame gives 14.5 and the second 23.05, so the step down
  // falls on the 21st frame.
  ladder.cpu_frames(25, 100);
  EXPECT_EQ(ladder.config.step, 1u);
  EXPECT_EQ(ladder.config.step_up_wait, 4800u);
}

TEST(QualityLadder, FloorModesForceTheirSteps) {
  struct Case {
    std::uint8_t mode;
    std::uint64_t step;  // of the ten-step ladder of tier 1
  };
  // Modes 0 and 1 both leave the ladder at its top, while mode 4 forces index 9, the last of the
  // ten steps.
  for (const Case floor_case : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 5}, Case{4, 9}}) {
    Ladder ladder;
    ladder.config.ladder_floor_mode = floor_case.mode;
    ladder.cpu_frames(2, 5);
    EXPECT_EQ(ladder.config.step, floor_case.step) << int(floor_case.mode);
    // Fast frames never climb above the floor.
    ladder.cpu_frames(400, 5);
    EXPECT_EQ(ladder.config.step, floor_case.step) << int(floor_case.mode);
  }
}

TEST(QualityLadder, AnOverrideStepWinsWhileTheLadderKeepsCounting) {
  Ladder ladder;
  const QualityTier low{0.5f, 256, 0};
  ladder.config.override_ladder = std::vector<QualityTier>{{1.0f, 4096, 3}, low};
  // Counted from 1, with 0 meaning no override: 2 selects the second entry, low.
  ladder.config.override_step = 2;
  EXPECT_EQ(quality_active_tier(ladder.config), low);
  // The first update has no interval, so 21 calls give the 20 slow samples that a step down takes.
  ladder.cpu_frames(21, 100);
  EXPECT_EQ(ladder.config.step, 1u);
  EXPECT_EQ(quality_active_tier(ladder.config), low);
  ladder.config.override_step = 0;
  EXPECT_EQ(quality_active_tier(ladder.config), (QualityTier{0.9f, 1024, 2}));
  ladder.config.override_step = 3;  // beyond the override ladder: as if none were selected
  EXPECT_EQ(quality_active_tier(ladder.config), (QualityTier{0.9f, 1024, 2}));
  ladder.config.override_ladder.reset();
  // With both ladders gone the base tier applies, even though config.step is still 1.
  ladder.config.ladder.reset();
  EXPECT_EQ(quality_active_tier(ladder.config), (QualityTier{1.0f, 1024, 2}));
}

TEST(QualityLadder, TheHistoryKeepsTheLast120Samples) {
  FrameTimeRing ring;
  // Pushes 0 to 124. The five oldest drop out, so index 0, the oldest kept, holds 5.
  for (int i = 0; i < 125; ++i) ring.push(static_cast<float>(i));
  ASSERT_EQ(ring.size(), 120u);
  EXPECT_EQ(ring[0], 5.0f);
  EXPECT_EQ(ring[119], 124.0f);
}

TEST(QualityLadderDeathTest, AStepBeyondTheLadderStops) {
  // This style runs the statement in a freshly started copy of the test program rather than
  // straight after a fork, which matters when a GPU library has started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        RenderConfig config = render_config_of(1, {.target_fps = 60, .ladder = true, .tier = 1});
        ladder_set_step(config, 10);
      },
      "quality ladder: step 10 is out of range for 10 steps");
}

// On a real device: the clock drives the CPU interval, and the timer exists with the ladder or
// when timing is asked for.
TEST(RenderConfig, UpdatesReadTheClockAndPassTimingsGoToTheTimer) {
  const auto& made = shared_context(Backend::null);
  VESK_END_TEST_WITHOUT(made);
  const GpuContext& gpu = **made;
  vesk::ManualClock clock;
  RenderConfig config = compositor_render_config(gpu, {.target_fps = 60, .ladder = false, .tier = 1}, false);
  EXPECT_FALSE(config.pass_timer);
  // The first update only stores the clock reading that the next one subtracts. Samples are
  // recorded even though the ladder is off.
  quality_ladder_update(config, gpu.device, clock);
  EXPECT_EQ(config.sample_source, SampleSource::none);
  EXPECT_TRUE(config.frame_ms_history.empty());
  clock.advance(std::chrono::microseconds(16'500));
  quality_ladder_update(config, gpu.device, clock);
  EXPECT_EQ(config.sample_source, SampleSource::cpu_frame_interval);
  EXPECT_FLOAT_EQ(config.last_sample_ms, 16.5f);
  EXPECT_EQ(config.frame_ms_history.size(), 1u);

  for (bool ladder : {true, false}) {
    // Each round gives exactly one reason for a timer: first the ladder, then the request for
    // timing in the last argument.
    RenderConfig timed = compositor_render_config(gpu, {.target_fps = 60, .ladder = ladder, .tier = 1}, !ladder);
    ASSERT_TRUE(timed.pass_timer);
    vesk_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("config-test");
    const std::optional<std::uint32_t> slot = timed.pass_timer->begin(encoder);
    ASSERT_TRUE(slot);
    // The bool decides whether the pass is recorded. The call with false leaves no label, so the
    // slot ends up holding only "ui".
    record_pass_timing(timed, encoder, false, *slot, "scenes");
    record_pass_timing(timed, encoder, true, *slot, "ui");
    EXPECT_EQ(timed.pass_timer->slot_labels(*slot), std::vector<std::string>{"ui"});
  }

  const std::vector<PassTiming> timings = {{"scenes", 1.5f}, {"ui", 0.25f}};
  EXPECT_EQ(clone_pass_timings(timings), timings);
}

}  // namespace
