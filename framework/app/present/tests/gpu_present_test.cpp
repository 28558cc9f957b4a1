/*
 * Checks the GPU presenter without a GPU device: the retry at lower quality after out of memory,
 * the mapping of scene rectangles to pixels, the error for a view that was not drawn, and whose
 * image state counts as pending work. The retry tests share a rig whose callback takes the place
 * of drawing, counts the tries and notes the quality each one saw. Progress down the ladder stays
 * in the presenter, so a second run on one rig goes on where the first ended.
 */
#include "framework/app/present/gpu_present.h"

#include <gtest/gtest.h>

#include <limits>

namespace vesk_app {
namespace {

using vesk_render::GpuFault;
using vesk_render::OutOfMemory;
using vesk_render::PresentStatus;
using vesk_render::RenderError;

// A presenter without a device whose tries fail with out of memory until `recover_after` tries.
struct LadderRig {
  vesk_render::SurfacePresenter presenter;
  std::vector<vesk_render::QualityTier> tiers_tried;
  int tries = 0;

  LadderRig() {
    presenter.render_config = vesk_render::render_config_of(1, {60, false, 1});
    presenter.render_config.scene.shadow_map_size = 2048;
    presenter.render_config.scene.msaa_level = 2;
    presenter.post_switches = {0, 1, 1};
  }
  std::expected<PresentStatus, RenderError> run(int recover_after) {
    return render_down_the_memory_ladder(presenter, [&](vesk_render::SurfacePresenter& target) {
      tiers_tried.push_back(vesk_render::quality_active_tier(target.render_config));
      target.target_state = 1;  // what a try leaves behind
      // With `recover_after` 2, tries 1 and 2 fail and the third is presented. The largest int is
      // never exceeded, so such a run fails to the end.
      if (++tries > recover_after) return std::expected<PresentStatus, RenderError>(PresentStatus::presented);
      return std::expected<PresentStatus, RenderError>(std::unexpected(RenderError{GpuFault{OutOfMemory{}}}));
    });
  }
};

TEST(GpuPresent, OutOfMemoryOnEveryRungWalksTheLadderOnce) {
  LadderRig rig;
  const auto result = rig.run(std::numeric_limits<int>::max());
  ASSERT_FALSE(result);
  EXPECT_EQ(rig.tries, 8);  // the frame as it was, then once per rung
  EXPECT_EQ(rig.tiers_tried.front().shadow_map_size, 2048u);
  EXPECT_EQ(rig.tiers_tried.back(), (vesk_render::QualityTier{rig.tiers_tried.front().render_scale, 256, 0}));
  EXPECT_EQ(rig.presenter.post_switches, (vesk_render::PostSwitches{vesk_render::kDepthOfFieldOff, 0, 0}));
  // Each try set the state to 1, so this holds only because it is cleared after the last failure.
  EXPECT_EQ(rig.presenter.target_state, vesk_render::kTargetStateNone);
  // Walked once: the next failure is at once the lowest tier's.
  rig.tries = 0;
  EXPECT_FALSE(rig.run(std::numeric_limits<int>::max()));
  EXPECT_EQ(rig.tries, 1);
}

TEST(GpuPresent, ARecoveryStopsOnTheRungThatFitsAndAnEmptyLadderFailsAtOnce) {
  LadderRig rig;
  ASSERT_TRUE(rig.run(2));
  // Two failures took two rungs, and the step stays there instead of going on to the lowest tier.
  EXPECT_EQ(rig.presenter.render_config.override_step, 2u);
  EXPECT_EQ(vesk_render::quality_active_tier(rig.presenter.render_config).msaa_level, 1u);

  LadderRig lowest;
  // Everything already stands at its lowest value, so there is no rung to take and the first
  // failure is returned.
  lowest.presenter.render_config.scene.shadow_map_size = 256;
  lowest.presenter.render_config.scene.msaa_level = 0;
  lowest.presenter.post_switches = {};
  EXPECT_FALSE(lowest.run(std::numeric_limits<int>::max()));
  EXPECT_EQ(lowest.tries, 1);
}

TEST(GpuPresent, SceneRectanglesRoundToPhysicalPixels) {
  struct Case {
    vesk_render::PixelRect frame;
    float f, g;
    vesk_render::PixelRect expected;
  };
  // The first factor scales x, the second y: 10 and 30 by 1.5 give 15 and 45. Negative edges and
  // NaN become 0, 0.5 rounds up to 1, and the far edge stays at least one pixel past the near one,
  // except at the int maximum, where one more would overflow.
  const Case cases[] = {
      {{10, 20, 30, 40}, 1.5F, 2.0F, {15, 40, 45, 80}},
      {{-4, -4, 0, 0}, 1.0F, 1.0F, {0, 0, 1, 1}},
      {{5, 5, 5, 5}, 0.1F, 0.1F, {1, 1, 2, 2}},
      {{1, 1, 2, 2}, std::nanf(""), 1.0F, {0, 1, 1, 2}},
      {{2000000000, 0, 2100000000, 1}, 2.0F, 1.0F, {2147483647, 0, 2147483647, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.frame.x0 << "," << c.frame.y0 << " by " << c.f);
    EXPECT_EQ(physical_scene_rect(c.frame, c.f, c.g), c.expected);
  }
}

TEST(GpuPresent, ACaptureOfAViewThatWasNotDrawn) {
  GpuSurfacePresenter presenter;
  const auto captured = capture_scene_view(presenter, "orbit", "p.png");
  ASSERT_FALSE(captured);
  EXPECT_EQ(to_string(PresentError{present_error::Scene{captured.error()}}),
            "3D scene: screenshot p.png: the scene was not drawn");
}

TEST(GpuPresent, ImageWorkIsTheGpuCompositorsOnTheGpuElseTheWindows) {
  PaintImageState waiting;
  waiting.atlas = AtlasRequested{};
  const PaintImageState idle;
  auto presenter = std::make_shared<GpuSurfacePresenter>();
  const PresenterSlot gpu = GpuPresenterState{presenter, nullptr};
  const PresenterSlot none = NoPresenter{};
  EXPECT_TRUE(window_image_work_pending(none, waiting));
  EXPECT_FALSE(window_image_work_pending(none, idle));
  EXPECT_FALSE(window_image_work_pending(gpu, waiting));
  // The slot shares this presenter, so the change shows through the const `gpu`.
  presenter->paint_images.atlas = AtlasRequested{};
  EXPECT_TRUE(window_image_work_pending(gpu, idle));
  EXPECT_FALSE(gpu_adapter_report(none).has_value());
}

}  // namespace
}  // namespace vesk_app
