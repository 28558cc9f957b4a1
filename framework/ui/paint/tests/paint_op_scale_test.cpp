// Scaling ops by a device scale and offset, and the list rules the frame diff relies on: a NaN never
// equals itself, paths compare by content, a clone equals its original.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "framework/ui/paint/paint_op.h"
#include "framework/ui/tests/special_floats.h"

namespace {

using namespace vesk_ui;

using vesk_ui_test_floats::kNaN;
constexpr Srgba kRed{1.0f, 0.0f, 0.0f, 1.0f};

// Builds a new path on each call, so two calls give equal elements held in separate paths; the
// content comparison further down depends on that.
VectorPath square() {
  return VectorPath({PathEl{PathEl::MoveTo{{0.0f, 0.0f}}}, PathEl{PathEl::LineTo{{4.0f, 0.0f}}},
                     PathEl{PathEl::LineTo{{4.0f, 4.0f}}}, PathEl{PathEl::Close{}}});
}

PaintOp path_op() {
  PathDraw draw;
  draw.path = square();
  draw.paint.value = PathPaint::Solid{kRed};
  // Six different numbers, so a swapped axis or a factor applied to the wrong column shows up in
  // the expected matrix.
  draw.transform = Affine2d{{1.0f, 2.0f}, {3.0f, 4.0f}, {5.0f, 6.0f}};
  return PaintOp::path(draw);
}

// The scaling tests pick ops by position: 0 fill, 1 stroke, 2 elevation, 3 radial, 4 tilt shift, 5
// line, 6 path, 7 effect group. Add new samples at the end, or those indices will name other ops.
std::vector<PaintOp> sample_ops() {
  RadialRectSpec radial;
  radial.x = 1;
  radial.y = 2;
  radial.w = 30;
  radial.h = 40;
  radial.radius = 4;
  radial.cx = 10;
  radial.cy = 20;
  radial.rx = 8;
  radial.ry = 6;
  PaintOp::TiltShift tilt{0, 0, 100, 50, vesk_ui::TiltShift{{0.5f, 0.25f}, 30.0f, 10.0f, 4.0f, 2.0f}};
  return {PaintOp::FillRect{1, 2, 3, 4, 5, kRed},
          PaintOp::StrokeRect{1, 2, 3, 4, 5, 2, kRed},
          PaintOp::Elevation{0, 0, 10, 10, 3, 4, 6, 2, kRed},
          PaintOp::radial_rect(radial),
          tilt,
          PaintOp::Line{0, 0, 10, 10, 2, kRed, {3, 1}},
          path_op(),
          PaintOp::effect_push(EffectGroup::blur(0, 0, 10, 10, 2.0f))};
}

// Scale 1 and offset 0 must give back each number exactly: the comparison has no tolerance, and a
// NaN in a sample would fail it.
TEST(PaintOpScaled, IdentityGivesAnEqualOp) {
  for (const PaintOp& op : sample_ops()) EXPECT_EQ(op.scaled(1, 1, 0, 0), op) << paint_op_kind_name(op);
}

TEST(PaintOpScaled, NonUniformUsesTheMeanFactorForLengths) {
  const std::vector<PaintOp> ops = sample_ops();
  const auto scaled = [&](std::size_t i) { return ops[i].scaled(2.0f, 0.5f, 10.0f, 20.0f); };
  EXPECT_EQ(scaled(0), PaintOp(PaintOp::FillRect{12, 21, 6, 2, 5, kRed}));
  EXPECT_EQ(scaled(1), PaintOp(PaintOp::StrokeRect{12, 21, 6, 2, 5, 2, kRed}));
  // The sixth value goes from 4 to 2 because it follows the y factor, while the 3, 6 and 2 around
  // it take the mean.
  EXPECT_EQ(scaled(2), PaintOp(PaintOp::Elevation{10, 20, 20, 5, 3, 2, 6, 2, kRed}));
  // Kept in a named variable, because the reference taken next points into the op's payload and
  // would dangle if the op were a temporary.
  const PaintOp radial_op = scaled(3);
  const auto& radial = *std::get<PaintOp::RadialRect>(radial_op.value).spec;
  EXPECT_EQ(radial.rx, 16.0f);
  EXPECT_EQ(radial.ry, 3.0f);
  EXPECT_EQ(radial.radius, 4.0f);
  EXPECT_EQ(radial.cx, 30.0f);
  EXPECT_EQ(radial.cy, 30.0f);
  const PaintOp tilt_op = scaled(4);
  const auto& tilt = std::get<PaintOp::TiltShift>(tilt_op.value);
  EXPECT_EQ(tilt.shift.centre, (std::array<float, 2>{0.5f, 0.25f}));  // the same fraction
  EXPECT_EQ(tilt.w, 200.0f);
  EXPECT_EQ(tilt.shift.band, 10.0f);
  EXPECT_EQ(scaled(5), PaintOp(PaintOp::Line{10, 20, 30, 25, 2, kRed, {3, 1}}));
  const PaintOp path_scaled = scaled(6);
  const auto& draw = *std::get<PaintOp::Path>(path_scaled.value).draw;
  // The scale acts after the op's own transform: the x parts 1, 3, 5 double and the y parts 2, 4,
  // 6 halve. The offset reaches the translation alone, 5 * 2 + 10 = 20 and 6 * 0.5 + 20 = 23.
  EXPECT_EQ(draw.transform, (Affine2d{{2.0f, 1.0f}, {6.0f, 2.0f}, {20.0f, 23.0f}}));
  EXPECT_EQ(scaled(7), PaintOp::effect_push(EffectGroup::blur(10, 20, 20, 5, 2.0f)));
}

// A negative factor flips positions and the signed width, 1 to -1 and 3 to -3, but radii and line
// widths use its magnitude, so they stay positive.
TEST(PaintOpScaled, MirroringMapsPositionsOnly) {
  const std::vector<PaintOp> ops = sample_ops();
  EXPECT_EQ(ops[0].scaled(-1, 1, 0, 0), PaintOp(PaintOp::FillRect{-1, 2, -3, 4, 5, kRed}));
  const PaintOp mirrored = ops[3].scaled(-1, 1, 0, 0);
  const auto& radial = *std::get<PaintOp::RadialRect>(mirrored.value).spec;
  EXPECT_EQ(radial.rx, 8.0f);
  EXPECT_EQ(radial.ry, 6.0f);
  EXPECT_EQ(radial.cx, -10.0f);
  EXPECT_EQ(ops[5].scaled(-1, 1, 0, 0), PaintOp(PaintOp::Line{0, 0, -10, 10, 2, kRed, {3, 1}}));
}

// The size doubles for each variant, but the amplitude goes from 3 to 6 just for variants 2 and 3;
// 0, 1 and 4 keep 3.
TEST(PaintOpScaled, TextAmplitudeOnlyForWaveAndJitter) {
  for (const std::uint32_t variant : {0u, 1u, 2u, 3u, 4u}) {
    PaintOp::Text text;
    text.size = 10.0f;
    GlyphMotion motion;
    motion.variant = variant;
    motion.amplitude = 3.0f;
    text.text_motion = Boxed<GlyphMotion>(motion);
    const PaintOp scaled = PaintOp(text).scaled(2, 2, 0, 0);
    const auto& out = std::get<PaintOp::Text>(scaled.value);
    EXPECT_EQ(out.size, 20.0f);
    EXPECT_EQ(out.text_motion->amplitude, variant == 2 || variant == 3 ? 6.0f : 3.0f) << variant;
  }
}

TEST(PaintOpListRules, NaNPathsAndClones) {
  const PaintOp nan_fill = PaintOp::FillRect{kNaN, 0, 1, 1, 0, kRed};
  // The same object stands on both sides, so a shortcut that compared addresses first would fail
  // here.
  EXPECT_FALSE(ops_equal(nan_fill, nan_fill));
  EXPECT_FALSE(ops_equal(nan_fill, nan_fill.clone()));
  EXPECT_TRUE(ops_equal(path_op(), path_op()));  // separate paths, equal elements
  for (const PaintOp& op : sample_ops()) EXPECT_TRUE(ops_equal(op, op.clone())) << paint_op_kind_name(op);
  EXPECT_TRUE(paint_op_kind_names({}).empty());
}

TEST(PaintOpListRules, FieldsThatTellOpsApart) {
  // Each pair differs in one field a rule names, or (last rows) not at all.
  vesk_ui::ClipPath plain;
  plain.path = square();
  vesk_ui::ClipPath rounded = plain;
  rounded.rounded = RoundedRect{0, 0, 4, 4, 1};
  vesk_ui::ClipPath even_odd = plain;
  even_odd.rule = FillRule::EvenOdd;
  // The two lists have the same length and colours; only the second stop's offset differs, 1.0
  // against 0.5.
  const PaintOp stops_a = PaintOp::GradientRect{0, 0, 1, 1, 0, 0, 0, 1, 1, 0, {{0.0f, kRed}, {1.0f, kRed}}};
  const PaintOp stops_b = PaintOp::GradientRect{0, 0, 1, 1, 0, 0, 0, 1, 1, 0, {{0.0f, kRed}, {0.5f, kRed}}};
  struct Case {
    const char* rule;
    PaintOp a, b;
    bool equal;
  };
  const Case cases[] = {
      {"clip rounded rect absent vs present", PaintOp::clip_path(plain), PaintOp::clip_path(rounded), false},
      {"clip fill rule", PaintOp::clip_path(plain), PaintOp::clip_path(even_odd), false},
      {"gradient stop list", stops_a, stops_b, false},
      {"effect group rect", PaintOp::effect_push(EffectGroup::blur(0, 0, 1, 1, 2)),
       PaintOp::effect_push(EffectGroup::blur(0, 0, 1, 2, 2)), false},
      {"effect group effects", PaintOp::effect_push(EffectGroup::blur(0, 0, 1, 1, 2)),
       PaintOp::effect_push(EffectGroup::blur(0, 0, 1, 1, 3)), false},
      {"blend mode", PaintOp::BlendPush{BlendMode::Add}, PaintOp::BlendPush{BlendMode::Screen}, false},
      {"-0 equals +0", PaintOp::FillRect{-0.0f, 0, 1, 1, 0, kRed}, PaintOp::FillRect{0.0f, 0, 1, 1, 0, kRed}, true},
      {"kinds without payload", PaintOp::EffectPop{}, PaintOp::EffectPop{}, true},
      {"different kinds", PaintOp::EffectPop{}, PaintOp::ClipPop{}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ops_equal(c.a, c.b), c.equal) << c.rule;
}

}  // namespace
