// The rectangle each op may touch, and the patch list between two frames' op lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "framework/paint/display_items.h"
#include "framework/paint/paint_op_bounds.h"
#include "framework/paint/tests/test_colours.h"

namespace {

using namespace vesk_ui;
using vesk_paint::DisplayItem;
using vesk_paint::OpBounds;
using vesk_paint::op_bounds;
using vesk_paint_testing::kBlue;
using vesk_paint_testing::kRed;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// With y 30 and size 20 the expected bounds run from 30 - 20 = 10 down to 30, while their width
// depends on the string.
PaintOp::Text text_op(std::string text, Srgba color) {
  PaintOp::Text op;
  op.x = 10.0f;
  op.y = 30.0f;
  op.size = 20.0f;
  op.text = std::move(text);
  op.color = color;
  return op;
}

PaintOp square_path(const Affine2d& transform) {
  PathDraw draw;
  draw.path = VectorPath({PathEl{PathEl::MoveTo{{0.0f, 0.0f}}}, PathEl{PathEl::LineTo{{10.0f, 0.0f}}},
                          PathEl{PathEl::LineTo{{10.0f, 10.0f}}}, PathEl{PathEl::LineTo{{0.0f, 10.0f}}},
                          PathEl{PathEl::Close{}}});
  draw.style.value = PathStyle::Fill{FillRule::NonZero};
  draw.paint.value = PathPaint::Solid{kRed};
  draw.transform = transform;
  return PaintOp::path(draw);
}

// ASSERT_TRUE returns from this helper when there are no bounds, so the dereferences below are not
// reached; the calling test still goes on.
void expect_near(const std::optional<OpBounds>& got, OpBounds want, float tolerance) {
  ASSERT_TRUE(got.has_value());
  EXPECT_NEAR(got->x0, want.x0, tolerance);
  EXPECT_NEAR(got->y0, want.y0, tolerance);
  EXPECT_NEAR(got->x1, want.x1, tolerance);
  EXPECT_NEAR(got->y1, want.y1, tolerance);
}

TEST(OpBounds, PerKind) {
  // Bounds hold two corners, not a size: x 1 plus width 3 gives 4, and y 2 plus height 4 gives 6.
  EXPECT_EQ(op_bounds(PaintOp::FillRect{1, 2, 3, 4, 0, kRed}), (OpBounds{1, 2, 4, 6}));
  // Rect united with its shadow moved down by 4, grown by 2 + 3 * ceil(5 / 2) + 1 = 12.
  EXPECT_EQ(op_bounds(PaintOp::Elevation{0, 0, 10, 10, 0, 4, 5, 2, kRed}), (OpBounds{-12, -12, 22, 26}));
  // The negative -5 and -2 count as 0, which leaves the constant 1 as the growth on each side.
  EXPECT_EQ(op_bounds(PaintOp::Elevation{0, 0, 10, 10, 0, 0, -5, -2, kRed}), (OpBounds{-1, -1, 11, 11}));
  // Code points, not bytes: "añb" is three.
  EXPECT_EQ(op_bounds(text_op("a\xc3\xb1" "b", kRed)), (OpBounds{10, 10, 10 + 3 * 20 * 0.55f, 30}));
  // The end points are put in order first, 0 to 10 and 0 to 5, and then the box grows by 1 on each
  // side.
  EXPECT_EQ(op_bounds(PaintOp::Line{10, 0, 0, 5, 0.5f, kRed, {}}), (OpBounds{-1, -1, 11, 6}));
  EXPECT_EQ(op_bounds(PaintOp::Icon{1, 2, 24, "x", kRed, {}, {}}), (OpBounds{1, 2, 25, 26}));
  // What is drawn past the box: half a stroke's line, a small icon's 8-point placeholder.
  EXPECT_EQ(op_bounds(PaintOp::StrokeRect{10, 10, 20, 20, 4, 12, kRed}), (OpBounds{4, 4, 36, 36}));
  EXPECT_EQ(op_bounds(PaintOp::Icon{1, 2, 0, "x", kRed, {}, {}}), (OpBounds{1, 2, 9, 10}));
  // The last value, 2, widens the rectangle on all four sides.
  EXPECT_EQ(op_bounds(PaintOp::SoftClipPush{0, 0, 4, 4, 0, 2}), (OpBounds{-2, -2, 6, 6}));
  EXPECT_EQ(op_bounds(PaintOp::ClipPop{}), std::nullopt);
  // Two blurs of one layer: 3 * 2 + 3 * 3 = 15 per side.
  EffectGroup group{{Effect{Effect::Blur{2.0f}}, Effect{Effect::Blur{3.0f}}}, 0, 0, 10, 10};
  EXPECT_EQ(op_bounds(PaintOp::effect_push(group)), (OpBounds{-15, -15, 25, 25}));
}

TEST(OpBounds, PathsFollowTheirTransformedOutline) {
  // Rotated by 45 degrees: the square's diagonal stands upright.
  const float c = std::sqrt(0.5f);
  // The corners (10, 0), (10, 10) and (0, 10) land near (7.07, 7.07), (0, 14.14) and (-7.07,
  // 7.07). The expected box encloses these and the origin, plus 1 on each side.
  const auto rotated = op_bounds(square_path(Affine2d{{c, c}, {-c, c}, {0.0f, 0.0f}}));
  const float d = 10.0f * c;
  expect_near(rotated, OpBounds{-d - 1, -1, d + 1, 2 * d + 1}, 1e-3f);
  const auto moved = op_bounds(square_path(Affine2d{{1, 0}, {0, 1}, {5, 5}}));
  // The square moves to 5..15 on both axes, and the same margin of 1 makes that 4..16.
  expect_near(moved, OpBounds{4, 4, 16, 16}, 1e-4f);
  PathDraw empty;
  // A path without elements has no bounds, as opposed to an empty rectangle at the origin.
  EXPECT_EQ(op_bounds(PaintOp::path(empty)), std::nullopt);
}

TEST(DiffPaintOps, Patches) {
  GlyphMotion wave;
  wave.variant = 2;
  wave.time = 0.5f;
  PaintOp::Text moving = text_op("hi", kRed);
  moving.text_motion = Boxed<GlyphMotion>(wave);
  PaintOp::Text later = moving;
  // The case needs the copied op to have a motion of its own; with a shared one both ops would
  // read 0.75 and there would be no difference to patch.
  later.text_motion->time = 0.75f;

  struct Case {
    const char* name;
    std::vector<PaintOp> previous, next;
    std::vector<DisplayItem> expected;
  };
  // Where a colour, a string or the motion time alone changes, the patch is small and carries the
  // op's index. Two changes at once, or a moved rectangle, give a ReplaceOp whose bounds are those
  // of the previous op: going from "a" to "bc" the right edge is 10 + 20 * 0.55 = 21, not the 32
  // of the new string. A different op count or blend mode replaces the whole list.
  const std::vector<Case> cases{
      {"fill colour", {PaintOp::FillRect{0, 0, 4, 4, 1, kRed}}, {PaintOp::FillRect{0, 0, 4, 4, 1, kBlue}},
       {DisplayItem{DisplayItem::SetFillColor{0, kBlue}}}},
      {"added op", {PaintOp::FillRect{0, 0, 4, 4, 1, kRed}},
       {PaintOp::FillRect{0, 0, 4, 4, 1, kRed}, PaintOp::ClipPop{}},
       {DisplayItem{DisplayItem::ReplaceAll{{PaintOp::FillRect{0, 0, 4, 4, 1, kRed}, PaintOp::ClipPop{}}}}}},
      {"text string", {PaintOp::ClipPop{}, text_op("a", kRed)}, {PaintOp::ClipPop{}, text_op("b", kRed)},
       {DisplayItem{DisplayItem::SetText{1, "b"}}}},
      {"text colour", {text_op("a", kRed)}, {text_op("a", kBlue)}, {DisplayItem{DisplayItem::SetTextColor{0, kBlue}}}},
      {"string and colour", {text_op("a", kRed)}, {text_op("bc", kBlue)},
       {DisplayItem{DisplayItem::ReplaceOp{0, OpBounds{10, 10, 10 + 20 * 0.55f, 30}, text_op("bc", kBlue)}}}},
      {"motion time", {moving}, {later}, {DisplayItem{DisplayItem::SetMotionTime{0, 0.75f}}}},
      {"line colour", {PaintOp::Line{0, 0, 1, 1, 1, kRed, {2}}}, {PaintOp::Line{0, 0, 1, 1, 1, kBlue, {2}}},
       {DisplayItem{DisplayItem::SetLineColor{0, kBlue}}}},
      {"fill moved", {PaintOp::FillRect{0, 0, 4, 4, 1, kRed}}, {PaintOp::FillRect{1, 0, 4, 4, 1, kRed}},
       {DisplayItem{DisplayItem::ReplaceOp{0, OpBounds{0, 0, 4, 4}, PaintOp::FillRect{1, 0, 4, 4, 1, kRed}}}}},
      {"blend mode", {PaintOp::BlendPush{BlendMode::Add}}, {PaintOp::BlendPush{BlendMode::Multiply}},
       {DisplayItem{DisplayItem::ReplaceAll{{PaintOp::BlendPush{BlendMode::Multiply}}}}}},
      {"equal", {PaintOp::ClipPop{}, text_op("a", kRed)}, {PaintOp::ClipPop{}, text_op("a", kRed)}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(vesk_paint::diff_paint_ops(c.previous, c.next), c.expected) << c.name;
}

TEST(DiffPaintOps, NaNAlwaysPatches) {
  const std::vector<PaintOp> ops{PaintOp::ClipPop{}, PaintOp::FillRect{0, kNaN, 4, 4, 1, kRed}};
  // NaN compares unequal to itself, so a list that holds one differs even from itself. The ClipPop
  // at index 0 still yields no patch.
  const auto items = vesk_paint::diff_paint_ops(ops, ops);
  ASSERT_EQ(items.size(), 1u);
  const auto* replace = std::get_if<DisplayItem::ReplaceOp>(&items[0].value);
  ASSERT_NE(replace, nullptr);
  EXPECT_EQ(replace->index, 1u);
}

}  // namespace
