/*
 * Checks the paint ops that decoration_paint_ops makes from a decoration, a rectangle and an
 * opacity. Gradients, solid fills and images are checked by reading the fields of the resulting
 * op. Vector scenes are built from the small draw and clip helpers, then checked twice: first by
 * the order of the op kinds, then by drawing the ops on a 4 x 4 software canvas and comparing its
 * picture.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/paint/decoration_paint_ops.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/paint/software/tests/canvas_fixtures.h"
#include "framework/vector/path_builder.h"

namespace vesk_paint::software {
namespace {

using testing::picture;
using vesk_ui::DecorationPaint;
using vesk_ui::PaintOp;

using testing::kRed;

// Both stops have the same colour, so tests using this can look only at the line's end points and
// the stops' alpha.
DecorationPaint linear(float angle) { return {DecorationPaint::Linear{angle, {{kRed, 0}, {kRed, 1}}}}; }

TEST(DecorationPaintOps, LinearRunsUpwardsAtZeroAndToTheRightAtNinety) {
  const auto up = decoration_paint_ops(linear(0), 0, 0, 10, 20, 0.5f);
  // Stops the test here on a wrong count, since indexing an empty vector below would be undefined.
  ASSERT_EQ(up.size(), 1u);
  const auto& g = std::get<PaintOp::GradientRect>(up[0].value);
  EXPECT_FLOAT_EQ(g.x0, 5);
  // y grows downwards, so a line running up starts at the bottom edge, 20, and ends at 0; x stays
  // at the middle, 10 / 2 = 5.
  EXPECT_FLOAT_EQ(g.y0, 20);
  EXPECT_FLOAT_EQ(g.x1, 5);
  EXPECT_FLOAT_EQ(g.y1, 0);
  EXPECT_FLOAT_EQ(g.stops[0].color.a, 0.5f);  // every stop's alpha times the opacity
  // Copied rather than bound by reference, because the vector of ops is a temporary that dies at
  // the end of this statement.
  const auto right = std::get<PaintOp::GradientRect>(decoration_paint_ops(linear(90), 0, 0, 10, 20, 1)[0].value);
  EXPECT_NEAR(right.x0, 0, 1e-5);
  EXPECT_NEAR(right.y0, 10, 1e-5);
  EXPECT_NEAR(right.x1, 10, 1e-5);
  EXPECT_NEAR(right.y1, 10, 1e-5);
  // The centre is a fraction of the rectangle and the radius is a plain length: 0.5 * 10 = 5 and
  // 0.25 * 20 = 5, and the second point lies 3 further right, at 8.
  const auto radial = decoration_paint_ops({DecorationPaint::Radial{{0.5f, 0.25f}, 3, {{kRed, 0}}}}, 0, 0, 10, 20, 1);
  const auto& r = std::get<PaintOp::GradientRect>(radial[0].value);
  EXPECT_EQ((std::array<float, 5>{r.x0, r.y0, r.x1, r.y1, static_cast<float>(r.radial)}),
            (std::array<float, 5>{5, 5, 8, 5, 1}));
}

TEST(DecorationPaintOps, NothingForAnUnusableRectOrOpacity) {
  const DecorationPaint solid{DecorationPaint::Solid{kRed}};
  // Each row is left, top, right, bottom, opacity. The last two rows have right equal to left (4
  // and 4) and bottom above top (4 against 5), so neither encloses an area.
  const std::vector<std::array<float, 5>> cases{
      {NAN, 0, 4, 4, 1}, {0, 0, INFINITY, 4, 1}, {0, 0, 4, 4, 0}, {0, 0, 4, 4, NAN}, {4, 0, 4, 4, 1}, {0, 5, 4, 4, 1}};
  for (const auto& c : cases) EXPECT_TRUE(decoration_paint_ops(solid, c[0], c[1], c[2], c[3], c[4]).empty()) << c[0];
  const auto opaque = decoration_paint_ops(solid, 0, 0, 4, 4, 3);  // an opacity above 1 counts as 1
  EXPECT_EQ(std::get<PaintOp::FillRect>(opaque[0].value), (PaintOp::FillRect{0, 0, 4, 4, 0, kRed}));
  const auto image = decoration_paint_ops({DecorationPaint::Image{"tile", {0, 0}, {1, 2, 3, 4}}}, 0, 0, 4, 4, 1);
  const auto& i = std::get<PaintOp::ImageRect>(image[0].value);
  EXPECT_EQ(i.src, "tile");
  EXPECT_EQ(i.slice, (std::array<float, 4>{1, 2, 3, 4}));
  EXPECT_EQ(i.position, (std::array<float, 2>{0.5f, 0.5f}));
}

// The square fills the whole 2 x 2 scene, so any pixel left unpainted is the work of a clip.
vesk_ui::SceneOp draw(vesk_ui::SceneBlend blend) {
  vesk_ui::PathDraw d;
  d.path = vesk_vector::rect_path(0, 0, 2, 2);
  d.style = {vesk_ui::PathStyle::Fill{vesk_ui::FillRule::NonZero}};
  d.paint = {vesk_ui::PathPaint::Solid{kRed}};
  return {vesk_ui::SceneOp::Draw{d, blend}};
}

vesk_ui::SceneOp clip(float x, float w) {
  vesk_ui::ClipPath c;
  c.path = vesk_vector::rect_path(x, 0, w, 2);
  return {vesk_ui::SceneOp::PushClip{c}};
}

TEST(DecorationPaintOps, VectorScenesArePlacedAndKeptBalanced) {
  const auto scene = [](std::vector<vesk_ui::SceneOp> items) {
    return DecorationPaint{DecorationPaint::Vector{{2, 2}, vesk_ui::Scene{std::move(items)}}};
  };
  // Erasing items are skipped; a draw is scaled from the scene's 2 x 2 to the rectangle.
  const auto kinds = [&](std::vector<vesk_ui::SceneOp> items) {
    std::vector<PaintOp> ops = decoration_paint_ops(scene(std::move(items)), 0, 0, 4, 4, 1);
    std::vector<std::string_view> names = vesk_ui::paint_op_kind_names(ops);
    return std::vector<std::string>(names.begin(), names.end());
  };
  EXPECT_EQ(kinds({draw(vesk_ui::SceneBlend::DestinationOut), draw(vesk_ui::SceneBlend::SourceOver)}),
            (std::vector<std::string>{"path"}));
  // An end without its clip is dropped; a clip still open is closed.
  EXPECT_EQ(kinds({vesk_ui::SceneOp{vesk_ui::SceneOp::PopClip{}}, draw(vesk_ui::SceneBlend::SourceOver)}),
            (std::vector<std::string>{"path"}));
  EXPECT_EQ(kinds({clip(0, 1), draw(vesk_ui::SceneBlend::SourceOver)}),
            (std::vector<std::string>{"clip_path", "path", "clip_pop"}));

  // Drawn inside a node's clip, an unmatched end does not pop that clip.
  std::vector<PaintOp> ops{PaintOp::ClipPush{0, 0, 2, 4, 0}};
  for (PaintOp& op : decoration_paint_ops(scene({vesk_ui::SceneOp{vesk_ui::SceneOp::PopClip{}}}), 0, 0, 4, 4, 1)) {
    ops.push_back(std::move(op));
  }
  // Fills all 16 pixels, so the picture depends on the clip alone: still in force it leaves the
  // left two columns, popped too early it would give full rows.
  ops.push_back(PaintOp::FillRect{0, 0, 4, 4, 0, kRed});
  ops.push_back(PaintOp::ClipPop{});
  SoftwareCanvas canvas = testing::transparent_canvas(4, 4);
  canvas.draw_ops(ops);
  EXPECT_EQ(picture(canvas), (std::vector<std::string>(4, "##..")));
  // The placed scene covers the rectangle, clipped by its own clip scaled with it.
  SoftwareCanvas placed = testing::transparent_canvas(4, 4);
  // The scene doubles in size from 2 x 2 to 4 x 4, so its clip of width 1 becomes 2 pixels wide.
  placed.draw_ops(decoration_paint_ops(scene({clip(0, 1), draw(vesk_ui::SceneBlend::SourceOver)}), 0, 0, 4, 4, 1));
  EXPECT_EQ(picture(placed), (std::vector<std::string>(4, "##..")));
}

}  // namespace
}  // namespace vesk_paint::software
