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

namespace vesk_paint::software {
namespace {

using testing::kBlack;
using vesk_ui::PaintOp;

constexpr unsigned kSeconds = 60;
// The cases map under 100 MiB; unbounded, the nested groups would ask for gigabytes.
constexpr std::uint64_t kAddressSpace = std::uint64_t{256} << 20;
constexpr std::uint32_t kWidth = 160, kHeight = 120;

vesk_ui::EffectGroup blur_of(float radius) {
  vesk_ui::EffectGroup group;
  group.effects.push_back(vesk_ui::Effect{vesk_ui::Effect::Blur{radius}});
  return group;
}

// A black left half and a checker of small black squares on the right, so every blur shows.
std::vector<PaintOp> backdrop_scene() {
  std::vector<PaintOp> ops{PaintOp::FillRect{0, 0, kWidth / 2.0f, float(kHeight), 0, kBlack}};
  for (std::uint32_t y = 0; y < kHeight; y += 8) {
    for (std::uint32_t x = kWidth / 2 + (y / 8) % 2 * 4; x < kWidth; x += 8) {
      ops.push_back(PaintOp::FillRect{float(x), float(y), 4, 4, 0, kBlack});
    }
  }
  return ops;
}

std::vector<std::uint8_t> drawn(std::vector<PaintOp> ops) {
  SoftwareCanvas canvas = testing::transparent_canvas(kWidth, kHeight);
  canvas.draw_ops(ops);
  return canvas.pixels;
}

std::vector<std::uint8_t> with_backdrop(float blur) {
  std::vector<PaintOp> ops = backdrop_scene();
  ops.push_back(PaintOp::BackdropBlur{0, 0, float(kWidth), float(kHeight), 0, blur});
  return drawn(ops);
}

std::vector<std::uint8_t> with_tilt_shift(float blur) {
  std::vector<PaintOp> ops = backdrop_scene();
  PaintOp::TiltShift tilt{0, 0, float(kWidth), float(kHeight), {}};
  tilt.shift.centre = {0.5f, 0.5f};
  tilt.shift.band = 4;
  tilt.shift.falloff = 10;
  tilt.shift.blur = blur;
  ops.push_back(tilt);
  return drawn(ops);
}

// True when a huge blur draws what the blur of the target's larger side draws, and that blurs.
bool held_to_the_target(const std::function<std::vector<std::uint8_t>(float)>& draw) {
  const std::vector<std::uint8_t> huge = draw(1e9f), largest = draw(float(std::max(kWidth, kHeight)));
  if (huge != largest) std::cerr << "a blur of 1e9 differs from one of the target's larger side\n";
  if (largest == draw(0.0f)) std::cerr << "the blur changed nothing\n";
  return huge == largest && largest != draw(0.0f);
}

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
  struct Row {
    std::string_view name;
    std::function<bool()> check;
  };
  const std::vector<Row> rows{
      {"backdrop blur of radius 1e9", [] { return held_to_the_target(with_backdrop); }},
      {"tilt-shift blur of radius 1e9", [] { return held_to_the_target(with_tilt_shift); }},
      {"wipe of softness 0", hard_edged_wipe},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VESK_EXPECT_WITHIN_LIMITS(kSeconds, kAddressSpace, row.check());
  }
}

std::vector<PaintOp> nested_blurs(std::size_t depth, float radius) {
  std::vector<PaintOp> ops;
  for (std::size_t i = 0; i < depth; ++i) ops.push_back(PaintOp::effect_push(blur_of(radius)));
  ops.push_back(PaintOp::FillRect{kWidth / 2.0f - 30, kHeight / 2.0f - 30, 60, 60, 0, kBlack});
  ops.insert(ops.end(), depth, PaintOp::EffectPop{});
  return ops;
}

std::vector<std::string>& diagnostics_seen() {
  static std::vector<std::string> lines;
  return lines;
}

// 100 nested groups of blur 16 (summed, a margin of 4800 pixels a side): past the cap they are
// drawn flattened, with one warning over two frames, and few layer buffers stay between frames.
bool deep_nesting_is_bounded() {
  vesk::set_diagnostic_log([](std::string_view line) { diagnostics_seen().emplace_back(line); });
  SoftwareCanvas canvas = testing::transparent_canvas(kWidth, kHeight);
  const std::vector<PaintOp> ops = nested_blurs(100, 16.0f);
  canvas.draw_ops(ops);
  canvas.draw_ops(ops);
  const std::size_t warnings = std::ranges::count_if(
      diagnostics_seen(), [](const std::string& line) { return line.find("nested deeper than 32") != line.npos; });
  const bool drawn_centre = testing::pixel_at(canvas, kWidth / 2, kHeight / 2)[3] > 0;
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
