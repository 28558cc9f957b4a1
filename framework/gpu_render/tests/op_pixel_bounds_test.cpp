/*
 * Checks how paint ops turn into whole-pixel bounds, without a GPU device. A table feeds single
 * ops to measure_op with no text source and scale 1; further tests cover effect groups, shadowed
 * glyph boxes and scaling. op_pixel_bounds then runs over op lists, giving one entry per op in
 * list order, and may take a matched op's bounds from a previous list instead of measuring.
 * FakeTextBoxes supplies fixed glyph boxes and counts its calls, which lets a test show that
 * measuring was skipped.
 */
#include "framework/gpu_render/op_pixel_bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "framework/vector/path_builder.h"

namespace {

using namespace vesk_render;
using vesk_ui::PaintOp;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Glyph boxes as a shaped run of plain bitmap glyphs would give them, counting its calls.
class FakeTextBoxes : public TextBoxSource {
 public:
  TextBoxes boxes;
  int calls = 0;
  // Both arguments are ignored, so the boxes come back as the test set them, whatever the run or
  // the scale.
  TextBoxes text_boxes(const PaintOp::Text&, float) override {
    ++calls;
    return boxes;
  }
};

// Gives the op a draw record with a fill and no stroke set up here; a default PaintOp::Path has no
// record and is a case of its own in the table.
PaintOp path_op(vesk_ui::VectorPath path) {
  vesk_ui::PathDraw draw;
  draw.path = std::move(path);
  draw.style.value = vesk_ui::PathStyle::Fill{vesk_ui::FillRule::NonZero};
  return PaintOp::Path{draw};
}

PaintOp::ImageRect image_rect(float x, float y, float w, float h) {
  PaintOp::ImageRect r;
  r.x = x;
  r.y = y;
  r.w = w;
  r.h = h;
  r.scale_x = 1.0f;
  return r;
}

TEST(OpPixelBounds, KindsGiveTheseRectangles) {
  // The endpoints are (5, 5) and (NaN, 20): x has the one usable value 5, y runs from 5 to 20, and
  // the pad of 1 gives 4..6 by 4..21.
  PaintOp::Line nan_line{5, 5, kNaN, 20, 0, {}, {}};
  PaintOp::ImageTri tri;
  // The usable x values are 1.5 and 7.1, the usable y values 2.5 and 9.2, so snapping outwards
  // gives 1..8 by 2..10. Each NaN drops one coordinate, not the whole corner.
  tri.p0 = {1.5f, 2.5f};
  tri.p1 = {kNaN, 9.2f};
  tri.p2 = {7.1f, kNaN};
  vesk_ui::TransitionOp transition;
  // The far edges are 2.5 + 0, as the negative width counts as 0, and -2.5 + 10.4 = 7.9; these
  // round to 3 and 8.
  transition.x = 2.5f;
  transition.y = -2.5f;
  transition.w = -4;
  transition.h = 10.4f;
  const struct {
    std::string name;
    PaintOp op;
    OpBounds want;
  } cases[] = {
      {"stroke_rect, line width 0.2 counts as 1", PaintOp::StrokeRect{10, 10, 20, 20, 0, 0.2f, {}}, {1, {8, 8, 32, 32}}},
      {"elevation, blur 4: pad 7", PaintOp::Elevation{0, 0, 10, 10, 0, 0, 4, 0, {}}, {1, {-7, -7, 17, 17}}},
      {"elevation, offset 3, spread 1", PaintOp::Elevation{0, 0, 10, 10, 0, 3, 4, 1, {}}, {1, {-8, -5, 18, 21}}},
      {"line of width 0: a = 1", PaintOp::Line{5, 5, 5, 20, 0, {}, {}}, {1, {4, 4, 6, 21}}},
      {"line with a NaN endpoint coordinate uses the other", nan_line, {1, {4, 4, 6, 21}}},
      {"fill_rect far to the left snaps at -10,000,000", PaintOp::FillRect{-2e7f, 0, 10, 10, 0, {}},
       {1, {-10'000'000, 0, -10'000'000, 10}}},
      {"fill_rect snapped outwards", PaintOp::FillRect{1.5f, 2.25f, 6, 4, 0, {}}, {1, {1, 2, 8, 7}}},
      {"path whose bounds are NaN", path_op(vesk_vector::rect_path(kNaN, 0, 10, 10)), kNoExtent},
      {"path grown by one pixel", path_op(vesk_vector::rect_path(10.5f, 10, 10, 10)), {1, {9, 9, 22, 21}}},
      {"path without a draw record", PaintOp::Path{}, kNoExtent},
      {"clip_pop", PaintOp::ClipPop{}, kNoExtent},
      {"effect_pop", PaintOp::EffectPop{}, kNoExtent},
      {"blend_push", PaintOp::BlendPush{}, kNoExtent},
      {"emissive_pop", PaintOp::EmissivePop{}, kNoExtent},
      {"icon of size 4 covers 8 x 8", PaintOp::Icon{3, 4, 4, "x", {}, {}, {}}, {1, {3, 4, 11, 12}}},
      {"image_rect at angle 0, s = 1", image_rect(1.5f, 2.5f, 10, 5), {1, {0, 1, 13, 9}}},
      {"image_tri, NaN coordinates ignored", tri, {1, {1, 2, 8, 10}}},
      {"clip_path without a path record", PaintOp::ClipPath{}, {1, {0, 0, 0, 0}}},
      {"transition rounds half away from zero, negative width as 0", PaintOp::Transition{transition},
       {1, {3, -3, 3, 8}}},
      {"text without a text source", PaintOp::Text{}, kNoExtent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The null text source is what the last case depends on: a text op then has no extent instead
    // of a measured one.
    EXPECT_EQ(measure_op(nullptr, c.op, 1.0f), c.want);
  }
}

TEST(OpPixelBounds, EffectPushIsWidenedByItsBlursOnly) {
  vesk_ui::EffectGroup group;
  group.x = 10;
  group.y = 10;
  group.w = 20;
  group.h = 20;
  // The two blurs add up to 6 + 192 = 198, so 10 - 198 = -188 and 30 + 198 = 228. Taking the
  // larger blur alone would give -182 and 222.
  group.effects = {vesk_ui::Effect{vesk_ui::Effect::Blur{2.0f}},
                   vesk_ui::Effect{vesk_ui::Effect::DropShadow{vesk_ui::Shadow{30, 30, 10, {}}}},
                   vesk_ui::Effect{vesk_ui::Effect::Blur{100.0f}}};
  // 3 x 2 plus 3 x 64 (the radius held to 64); the drop shadow adds nothing.
  EXPECT_EQ(measure_op(nullptr, PaintOp::EffectPush{group}, 1.0f), (OpBounds{1, {-188, -188, 228, 228}}));
}

TEST(OpPixelBounds, ShadowedPlainTextCoversTheMovedGlyphBoxes) {
  // A 14 px run of two bitmap glyphs and a colour glyph, shadow offset (2, 3) px in 1/64 units.
  FakeTextBoxes text;
  text.boxes.glyphs = {{{0, -11, 8, 3}, true}, {{8, -11, 16, 3}, true}, {{16, -14, 30, 0}, false}};
  text.boxes.shadow_offset = std::array<float, 2>{2.0f / 64.0f, 3.0f / 64.0f};
  PaintOp::Text op;
  op.size = 14;
  op.text = "ab";
  {
    SCOPED_TRACE("the bitmap boxes united with the same boxes moved by the shadow; the colour glyph unmoved");
    // The bitmap boxes span 0..16 by -11..3 and their shadow 2..18 by -8..6. Uniting these with
    // the colour glyph at 16..30 by -14..0 gives 0..30 by -14..6.
    EXPECT_EQ(op_pixel_bounds(&text, std::vector<PaintOp>{op}, 1.0f), (std::vector<OpBounds>{{1, {0, -14, 30, 6}}}));
  }
  {
    SCOPED_TRACE("the offset is in 1/64 units times 64 and the scale");
    text.boxes.glyphs.pop_back();
    // At scale 2 the shadow moves by (4, 6), so the far corner is (16 + 4, 3 + 6). The glyph boxes
    // themselves are not scaled again.
    EXPECT_EQ(text_op_bounds(text.boxes, 2.0f), (PixelRect{0, -11, 20, 9}));
  }
  {
    SCOPED_TRACE("no shadow: the boxes alone; no glyphs: the zero rectangle");
    text.boxes.shadow_offset.reset();
    EXPECT_EQ(text_op_bounds(text.boxes, 1.0f), (PixelRect{0, -11, 16, 3}));
    EXPECT_EQ(text_op_bounds(TextBoxes{}, 1.0f), (PixelRect{}));
  }
}

TEST(OpPixelBounds, TheScaleAppliesBeforeMeasuring) {
  const std::vector<PaintOp> ops{PaintOp::FillRect{1, 2, 3, 4, 0, {}}, PaintOp::ClipPush{0, 0, 50, 50, 0},
                                 PaintOp::FillRect{40, 40, 30, 30, 0, {}}, PaintOp::ClipPop{}};
  // The clip does not narrow the op under it.
  EXPECT_EQ(op_pixel_bounds(nullptr, ops, 2.0f),
            (std::vector<OpBounds>{{1, {2, 4, 8, 12}}, {1, {0, 0, 100, 100}}, {1, {80, 80, 140, 140}}, kNoExtent}));
}

TEST(OpPixelBounds, MatchedOpsTakeTheirOldBoundsWithoutMeasuring) {
  FakeTextBoxes text;
  text.boxes.glyphs = {{{0, 0, 5, 5}, true}};
  const std::vector<PaintOp> ops{PaintOp::Text{}, PaintOp::FillRect{1, 1, 1, 1, 0, {}}, PaintOp::Text{}};
  const std::vector<OpBounds> old{{1, {7, 7, 9, 9}}, {1, {100, 100, 200, 200}}};
  // One match per op, in op order. The old indices are crossed, so taking bounds by position would
  // fail; the middle op is unmatched, and its index 0 must be ignored.
  const std::vector<OpMatch> matches{{true, 1}, {false, 0}, {true, 0}};
  const auto got = op_pixel_bounds(&text, ops, 1.0f, PreviousBounds{old, matches});
  EXPECT_EQ(got, (std::vector<OpBounds>{{1, {100, 100, 200, 200}}, {1, {1, 1, 2, 2}}, {1, {7, 7, 9, 9}}}));
  // Both text ops are matched, so the text source must not be asked at all.
  EXPECT_EQ(text.calls, 0);
}

TEST(OpPixelBoundsDeathTest, AnOldIndexOutsideTheOldListStopsTheProgram) {
  const std::vector<PaintOp> ops{PaintOp::FillRect{}};
  const std::vector<OpBounds> old{{1, {}}};
  const std::vector<OpMatch> matches{{true, 5}};
  // The statement runs in a child process, and the text is matched against what that process
  // writes to stderr before it dies.
  EXPECT_DEATH(op_pixel_bounds(nullptr, ops, 1.0f, PreviousBounds{old, matches}), "names old op 5 of 1");
}

}  // namespace
