/*
 * Pins down which pixels the software painter covers, first by calling the geometry helpers
 * directly and then by drawing op lists and comparing whole pictures. The helper tests fix
 * rounding, clipping and inclusive edges with plain numbers. The table test then runs ops through
 * a canvas, where those edge rules decide single pixels, so a change from inclusive to exclusive
 * comparison shows up as a missing row or column. Expected pictures are exact, with no tolerance.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "framework/paint/software/rasterizer.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/paint/software/tests/canvas_fixtures.h"

namespace vesk_paint::software {
namespace {

using vesk_ui::PaintOp;

using testing::kBlack;
constexpr auto clear_canvas = testing::transparent_canvas;

using testing::picture;

TEST(ShapeRules, SnapAndClip) {
  // Arguments are x, y, width, height, then the target size. The span -3 to 2 loses its part left
  // of the target, so the width becomes 2, not 5.
  EXPECT_EQ(snap_rect(-3.0f, 1.0f, 5.0f, 2.0f, 10, 10), (PixelRect{0, 1, 2, 2}));
  EXPECT_EQ(snap_rect(0.2f, 0.0f, 0.6f, 1.0f, 10, 10), (PixelRect{0, 0, 1, 1}));
  // NaN must end as an empty rectangle, since converting NaN to an integer is undefined in C++.
  EXPECT_EQ(snap_rect(NAN, NAN, 3.0f, 3.0f, 10, 10), (PixelRect{0, 0, 0, 0}));
  EXPECT_EQ(snap_rect(-1e30f, 0.0f, 2e30f, 1.0f, 10, 10), (PixelRect{0, 0, 10, 1}));
  // Unlike snap_rect this takes two corners, not a size, and grows them by 4 pixels: x runs from
  // 10 - 4 = 6 to 13 + 4 = 17, hence width 11.
  EXPECT_EQ(dirty_rect(10.5f, 6.0f, 12.2f, 7.0f, 40, 40), (PixelRect{6, 2, 11, 9}));
  EXPECT_EQ(dirty_rect(-20.0f, 1.0f, 50.0f, 100.0f, 40, 40), (PixelRect{0, 0, 40, 40}));
  EXPECT_TRUE(dirty_rect(60.0f, 0.0f, 70.0f, 5.0f, 40, 40).empty());
  // A clip far right whose right edge would wrap past 2^32 back onto the target in 32 bits.
  const PixelRect far{std::numeric_limits<std::uint32_t>::max(), 0, 5, 5};
  // In 32 bits the right edge would be 2^32 - 1 + 5, which wraps to 4 and looks like a column on
  // the target.
  EXPECT_TRUE(clip_rect({0, 0, 10, 10}, far).empty());
  EXPECT_TRUE(clip_rect({0, 0, 10, 10}, PixelRect{std::numeric_limits<std::uint32_t>::max(), 0, 0, 0}).empty());
  // Columns 4 to 8 and rows 2 to 5 are shared, and the result is again a position and a size.
  EXPECT_EQ(clip_rect({2, 2, 6, 6}, PixelRect{4, 0, 10, 5}), (PixelRect{4, 2, 4, 3}));
  EXPECT_EQ(clip_rect({2, 2, 6, 6}, std::nullopt), (PixelRect{2, 2, 6, 6}));
}

TEST(ShapeRules, RoundRectIncludesItsRightAndBottomEdges) {
  EXPECT_TRUE(point_in_round_rect(10.0f, 5.0f, 0, 0, 10, 10, 0));
  EXPECT_TRUE(point_in_round_rect(10.0f, 10.0f, 0, 0, 10, 10, 0));
  EXPECT_FALSE(point_in_round_rect(10.01f, 5.0f, 0, 0, 10, 10, 0));
  // The corner's arc is centred on (3, 3): this point is about 3.54 away, beyond the radius, while
  // (1.5, 1.5) is about 2.12 away.
  EXPECT_FALSE(point_in_round_rect(0.5f, 0.5f, 0, 0, 10, 10, 3));
  EXPECT_TRUE(point_in_round_rect(1.5f, 1.5f, 0, 0, 10, 10, 3));
}

TEST(ShapeRules, LinfDistance) {
  EXPECT_FLOAT_EQ(linf_distance_to_segment(10.5f, 5.5f, 0, 5, 10, 5), 0.5f);
  EXPECT_FLOAT_EQ(linf_distance_to_segment(3.0f, 0.0f, 0, 0, 4, 4), 1.5f);  // the diagonal's nearest Chebyshev point
  // A segment of zero length counts as a point, so the distance is max(2, 1) with no division by
  // the length.
  EXPECT_FLOAT_EQ(linf_distance_to_segment(-2.0f, 1.0f, 0, 0, 0, 0), 2.0f);
}

// One picture test: `ops` run in order on a w x h canvas, and `expected` holds h strings of w
// characters, top row first, '#' where ink is expected.
struct DrawCase {
  const char* name;
  std::uint32_t w, h;
  std::vector<PaintOp> ops;
  std::vector<std::string> expected;
};

TEST(ShapeRules, DrawnShapes) {
  // Pixel centres at y 4.5 and 5.5 both lie exactly 0.5 from the line, and half the width is
  // inclusive, so two rows are drawn. Likewise column 10, centred at 10.5, is 0.5 past the end and
  // still counts.
  const PaintOp::Line line{0, 5, 10, 5, 1, kBlack, {}};
  std::vector<std::string> line_rows(8, std::string(12, '.'));
  line_rows[4] = line_rows[5] = "###########.";
  // Curved shapes test pixel centres: with radius 2 the centre (0.5, 0.5) is about 2.12 from (2,
  // 2) and stays out. In the [0, 3] dash case the dashes span 0 to 0.5, 3.5 to 4, 7 to 7.5 and
  // 10.5 to 11, and a centre within 0.5 of one is drawn, which gives the uneven pairs.
  const std::vector<DrawCase> cases = {
      {"negative x snaps to 0", 4, 2, {PaintOp::FillRect{-3, 0, 5, 1, 0, kBlack}}, {"##..", "...."}},
      {"x 0.2 w 0.6 is one column", 3, 1, {PaintOp::FillRect{0.2f, 0, 0.6f, 1, 0, kBlack}}, {"#.."}},
      {"radius 0.5 fills every snapped pixel", 4, 4, {PaintOp::FillRect{0, 0, 4, 4, 0.5f, kBlack}},
       {"####", "####", "####", "####"}},
      {"radius 0.6 tests centres, all inside here", 4, 4, {PaintOp::FillRect{0, 0, 4, 4, 0.6f, kBlack}},
       {"####", "####", "####", "####"}},
      {"radius 2 leaves the corner centres out", 4, 4, {PaintOp::FillRect{0, 0, 4, 4, 2, kBlack}},
       {".##.", "####", "####", ".##."}},
      {"radius 20 on 10 x 10 is radius 5", 10, 10, {PaintOp::FillRect{0, 0, 10, 10, 20, kBlack}},
       {"...####...", ".########.", ".########.", "##########", "##########", "##########", "##########",
        ".########.", ".########.", "...####..."}},
      {"stroke width 0.3 is a 1-pixel band", 5, 5, {PaintOp::StrokeRect{0, 0, 5, 5, 0, 0.3f, kBlack}},
       {"#####", "#...#", "#...#", "#...#", "#####"}},
      {"stroke width 2.5 is a 3-pixel band", 7, 7, {PaintOp::StrokeRect{0, 0, 7, 7, 0, 2.5f, kBlack}},
       {"#######", "#######", "#######", "###.###", "#######", "#######", "#######"}},
      {"stroke cut by the target edge measures from the cut", 4, 4, {PaintOp::StrokeRect{-2, -2, 10, 10, 0, 1, kBlack}},
       {"####", "#..#", "#..#", "####"}},
      {"rounded stroke straddles the edge", 8, 8, {PaintOp::StrokeRect{2, 2, 4, 4, 2, 2, kBlack}},
       {"........", "..####..", ".######.", ".##..##.", ".##..##.", ".######.", "..####..", "........"}},
      {"line rows 4 and 5, columns 0 to 10", 12, 8, {line}, line_rows},
      {"dash [0, 0] is solid", 6, 1, {PaintOp::Line{0, 0.5f, 6, 0.5f, 0, kBlack, {0, 0}}}, {"######"}},
      {"dash [0, 3] draws 0.5 every 3.5", 12, 1, {PaintOp::Line{0, 0.5f, 12, 0.5f, 0, kBlack, {0, 3}}},
       {"#..##.##..##"}},
      {"a rect clip limits a fill", 4, 4,
       {PaintOp::ClipPush{1, 1, 2, 2, 0}, PaintOp::FillRect{0, 0, 4, 4, 0, kBlack}, PaintOp::ClipPop{}},
       {"....", ".##.", ".##.", "...."}},
      {"radius 3 on a 1-pixel-wide clip is a rect clip", 4, 4,
       {PaintOp::ClipPush{1, 0, 1, 4, 3}, PaintOp::FillRect{0, 0, 4, 4, 0, kBlack}, PaintOp::ClipPop{}},
       {".#..", ".#..", ".#..", ".#.."}},
      {"a rounded clip's pop leaves the outer clip", 4, 4,
       {PaintOp::ClipPush{0, 0, 2, 4, 0}, PaintOp::ClipPush{0, 0, 4, 4, 2}, PaintOp::ClipPop{},
        PaintOp::FillRect{0, 0, 4, 4, 0, kBlack}, PaintOp::ClipPop{}},
       {"##..", "##..", "##..", "##.."}},
      {"a clip path's pop leaves the outer clip", 4, 4,
       {PaintOp::ClipPush{0, 0, 2, 4, 0}, PaintOp::clip_path(vesk_ui::ClipPath{}), PaintOp::ClipPop{},
        PaintOp::FillRect{0, 0, 4, 4, 0, kBlack}, PaintOp::ClipPop{}},
       {"##..", "##..", "##..", "##.."}},
      {"soft clip push and pop are rect clips", 4, 4,
       {PaintOp::SoftClipPush{2, 0, 2, 4, 1, 3}, PaintOp::FillRect{0, 0, 4, 2, 0, kBlack}, PaintOp::SoftClipPop{},
        PaintOp::FillRect{0, 3, 4, 1, 0, kBlack}},
       {"..##", "..##", "....", "####"}},
      {"unmatched pops change nothing", 2, 1,
       {PaintOp::ClipPop{}, PaintOp::SoftClipPop{}, PaintOp::BlendPop{}, PaintOp::FillRect{0, 0, 2, 1, 0, kBlack}},
       {"##"}},
  };
  for (const DrawCase& c : cases) {
    // A new canvas for each case keeps pixels and clips left by one op list out of the next.
    SoftwareCanvas canvas = clear_canvas(c.w, c.h);
    canvas.draw_ops(c.ops);
    EXPECT_EQ(picture(canvas), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace vesk_paint::software
