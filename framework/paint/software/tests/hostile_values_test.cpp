// Values a theme, an animation or a setting may hand the canvas that would cost without bound: each
// case runs in a child of its own under a time and an address-space limit and must end bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/diagnostics.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/paint/software/tests/canvas_fixtures.h"
#include "framework/paint/software/transition_composite.h"
#include "framework/testing/limited_child.h"
#include "framework/ui/paint/effect_ops.h"
#include "framework/ui/paint/tests/hostile_blur_scenes.h"

namespace vesk_paint::software {
namespace {

namespace blurs = vesk_ui_test_blurs;
using blurs::kTarget;
using testing::kBlack;
using vesk_ui::PaintOp;

constexpr unsigned kSeconds = 60;
// The cases map under 100 MiB; unbounded, the nested groups would ask for gigabytes.
constexpr std::uint64_t kAddressSpace = std::uint64_t{256} << 20;

std::vector<std::uint8_t> drawn(std::vector<PaintOp> ops) {
  SoftwareCanvas canvas = testing::transparent_canvas(kTarget.width, kTarget.height);
  canvas.draw_ops(ops);
  return canvas.pixels;
}

std::vector<std::uint8_t> with_backdrop(float blur) { return drawn(blurs::backdrop_blurred(kTarget, blur)); }

std::vector<std::uint8_t> with_tilt_shift(float blur) { return drawn(blurs::tilt_shifted(kTarget, blur)); }

// A wipe whose softness is 0 or not a number is a hard edge at the progress, never NaN.
bool hard_edged_wipe() {
  bool ok = true;
  for (const float softness : {0.0f, std::numeric_limits<float>::quiet_NaN()}) {
    TransitionParams wipe;
    wipe.mode = 1;
    wipe.progress = 0.5f;
    wipe.softness = softness;
    const float before = wipe.weight(0.25f), at = wipe.weight(0.5f), after = wipe.weight(0.75f);
    if (before != 1.0f || at != 0.5f || after != 0.0f) {
      std::cerr << "softness " << softness << ": weights " << before << ", " << at << " and " << after << '\n';
      ok = false;
    }
  }
  return ok;
}

TEST(HostileCanvasValues, EachCaseEndsBoundedWithTheHeldResult) {
  const vesk_testing::LimitedCase cases[] = {
      {"backdrop blur of radius 1e9", [] { return blurs::held_to_the_target(kTarget, with_backdrop); }},
      {"tilt-shift blur of radius 1e9", [] { return blurs::held_to_the_target(kTarget, with_tilt_shift); }},
      {"wipe of softness 0", hard_edged_wipe},
  };
  vesk_testing::expect_each_within_limits(kSeconds, kAddressSpace, cases);
}

std::vector<PaintOp> nested_blurs(std::size_t depth, float radius) {
  return blurs::nested_blurs(kTarget, depth, radius);
}

// 100 nested groups of blur 16 (summed, a margin of 4800 pixels a side): past the cap they are
// drawn flattened, with one warning over two frames, and few layer buffers stay between frames.
bool deep_nesting_is_bounded() {
  blurs::keep_diagnostics();
  SoftwareCanvas canvas = testing::transparent_canvas(kTarget.width, kTarget.height);
  const std::vector<PaintOp> ops = nested_blurs(100, 16.0f);
  canvas.draw_ops(ops);
  canvas.draw_ops(ops);
  const std::size_t warnings = blurs::depth_warnings_seen();
  const bool drawn_centre = testing::pixel_at(canvas, kTarget.width / 2, kTarget.height / 2)[3] > 0;
  std::cerr << "warnings " << warnings << ", centre drawn " << drawn_centre << ", pooled buffers "
            << canvas.buffer_pool.size() << '\n';
  return warnings == 1 && drawn_centre && canvas.buffer_pool.size() <= kRetainedLayerBuffers;
}

TEST(HostileCanvasValues, DeeplyNestedBlurGroupsStayWithinTheirBounds) {
  VESK_EXPECT_WITHIN_LIMITS(kSeconds, kAddressSpace, deep_nesting_is_bounded());
}

TEST(EffectLayers, GroupsPastTheDepthCapAddNeitherBlurNorMargin) {
  // The eight groups inside the 32nd draw as if absent: the same pixels and the same margin.
  const std::vector<PaintOp> capped = nested_blurs(vesk_ui::kMaxEffectDepth + 8, 1.0f);
  const std::vector<PaintOp> at_cap = nested_blurs(vesk_ui::kMaxEffectDepth, 1.0f);
  EXPECT_EQ(drawn(capped), drawn(at_cap));
  EXPECT_EQ(SoftwareCanvas::list_pixel_margin(capped).left, SoftwareCanvas::list_pixel_margin(at_cap).left);
  EXPECT_EQ(SoftwareCanvas::list_pixel_margin(at_cap).left, 96u);
  // The pops of the flattened groups close nothing: a fill after them is still inside all 32.
  std::vector<PaintOp> after = capped, after_at_cap = at_cap;
  const PaintOp dot = PaintOp::FillRect{10, 10, 4, 4, 0, kBlack};
  after.insert(after.end() - vesk_ui::kMaxEffectDepth, dot);
  after_at_cap.insert(after_at_cap.end() - vesk_ui::kMaxEffectDepth, dot);
  EXPECT_EQ(drawn(after), drawn(after_at_cap));
}

TEST(EffectLayers, TheMarginIsHeldToOneTargetPerSide) {
  const std::vector<PaintOp> ops = nested_blurs(20, vesk_ui::kMaxGroupBlur);
  const auto free = SoftwareCanvas::list_pixel_margin(ops);
  EXPECT_EQ(free.left, 20u * 192u);
  const auto held = SoftwareCanvas::list_pixel_margin(ops, 1.0f, 50, 30);
  EXPECT_EQ((std::array<std::uint32_t, 4>{held.left, held.top, held.right, held.bottom}),
            (std::array<std::uint32_t, 4>{50, 30, 50, 30}));
}

}  // namespace
}  // namespace vesk_paint::software
