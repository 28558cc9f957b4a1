#include "framework/paint/software/msdf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "framework/paint/software/tests/glyph_fixtures.h"
#include "framework/testing/real_components.h"

namespace vesk_paint::software {
namespace {

using testing::cell_glyph_key;
using testing::face_glyph_key;
using testing::glyph_of;
using testing::stack_of;

EdgeSegment line(GlyphPoint a, GlyphPoint b) { return {0, a, b, {}, {}}; }
EdgeSegment quad(GlyphPoint a, GlyphPoint c, GlyphPoint b) { return {1, a, c, b, {}}; }
EdgeSegment cubic(GlyphPoint a, GlyphPoint c1, GlyphPoint c2, GlyphPoint b) { return {2, a, c1, c2, b}; }

EdgeContour square(float x0, float y0, float x1, float y1) {
  return {line({x0, y0}, {x1, y0}), line({x1, y0}, {x1, y1}), line({x1, y1}, {x0, y1}), line({x0, y1}, {x0, y0})};
}

GlyphPoint on_circle(GlyphPoint c, float r, double degrees) {
  const double a = degrees * std::numbers::pi / 180.0;
  return {c.x + static_cast<float>(r * std::cos(a)), c.y + static_cast<float>(r * std::sin(a))};
}

// The quadratic arc from angle a to b (less than a half turn): its control is where the end
// tangents meet, so consecutive arcs join smoothly.
EdgeSegment arc(GlyphPoint c, float r, double a, double b) {
  return quad(on_circle(c, r, a), on_circle(c, r / static_cast<float>(std::cos((b - a) / 2 * std::numbers::pi / 180)),
                                           (a + b) / 2),
              on_circle(c, r, b));
}

EdgeContour circle(GlyphPoint c, float r) {
  EdgeContour out;
  for (int k = 0; k < 8; ++k) out.push_back(arc(c, r, 45.0 * k, 45.0 * (k + 1)));
  return out;
}

const std::uint8_t* texel(const MsdfGlyph& g, std::uint32_t x, std::uint32_t y) {
  return &g.pixels[(std::size_t{y} * g.width + x) * 4];
}

TEST(MsdfEdgePen, ClosesEachContourOnceAndDropsEmptyOnes) {
  {  // ends where it started: no closing segment
    MsdfEdgePen pen(2.0f);
    pen.move_to(0, 0);
    pen.line_to(10, 0);
    pen.line_to(10, 10);
    pen.line_to(0, 0);
    pen.close();
    pen.edges.close_contour();
    ASSERT_EQ(pen.edges.contours.size(), 1u);
    EXPECT_EQ(pen.edges.contours[0].size(), 3u);
    EXPECT_EQ(pen.edges.contours[0][1], line({20, 0}, {20, -20})) << "mapped by (x * scale, -y * scale)";
  }
  {  // left open: one closing line, also when the owner closes once more after the pen's close
    MsdfEdgePen pen(1.0f);
    pen.move_to(0, 0);
    pen.quad_to(5, 5, 10, 0);
    pen.curve_to(10, 1, 10, 2, 10, 10);
    pen.close();
    pen.edges.close_contour();
    ASSERT_EQ(pen.edges.contours.size(), 1u);
    ASSERT_EQ(pen.edges.contours[0].size(), 3u);
    EXPECT_EQ(pen.edges.contours[0][0], quad({0, 0}, {5, -5}, {10, 0}));
    EXPECT_EQ(pen.edges.contours[0][2], line({10, -10}, {0, 0}));
  }
  {  // a move right after a move leaves no empty contour; the last one closes at the end
    MsdfEdgePen pen(1.0f);
    pen.move_to(0, 0);
    pen.move_to(5, 5);
    pen.line_to(6, 5);
    pen.edges.close_contour();
    ASSERT_EQ(pen.edges.contours.size(), 1u);
    EXPECT_EQ(pen.edges.contours[0], (EdgeContour{line({5, -5}, {6, -5}), line({6, -5}, {5, -5})}));
  }
}

TEST(MsdfColouring, CornersSplitTheContourIntoColouredSplines) {
  EXPECT_EQ(edge_colours(square(0, 0, 10, 10)), (std::vector<std::uint8_t>{kCyan, kMagenta, kYellow, kMagenta}));
  const EdgeContour round = circle({0, 0}, 20);
  EXPECT_EQ(edge_colours(round), std::vector<std::uint8_t>(round.size(), kWhite));
  // A teardrop: a point at (100, 0) on a circle of radius 50, six curves that join smoothly
  // everywhere but at the point.
  const GlyphPoint tip{100, 0}, c{0, 0};
  const GlyphPoint p1 = on_circle(c, 50, 60), p5 = on_circle(c, 50, 300);
  const EdgeContour teardrop{quad(tip, {p1.x + 50 * std::sin(1.0471976f), p1.y - 50 * std::cos(1.0471976f)}, p1),
                             arc(c, 50, 60, 120),
                             arc(c, 50, 120, 180),
                             arc(c, 50, 180, 240),
                             arc(c, 50, 240, 300),
                             quad(p5, {p5.x + 50 * std::sin(1.0471976f), p5.y + 50 * std::cos(1.0471976f)}, tip)};
  for (std::size_t i = 0; i < teardrop.size(); ++i) EXPECT_EQ(is_corner(teardrop, i), i == 0) << i;
  EXPECT_EQ(edge_colours(teardrop),
            (std::vector<std::uint8_t>{kMagenta, kMagenta, kWhite, kWhite, kYellow, kYellow}));
  // Five corners (5 mod 3 = 2) keep the plain cycle; seven (7 mod 3 = 1) end in magenta.
  const EdgeContour pentagon{line({0, 0}, {10, 0}), line({10, 0}, {12, 8}), line({12, 8}, {5, 12}),
                             line({5, 12}, {-2, 8}), line({-2, 8}, {0, 0})};
  EXPECT_EQ(edge_colours(pentagon), (std::vector<std::uint8_t>{kCyan, kMagenta, kYellow, kCyan, kMagenta}));
  EdgeContour heptagon;
  for (int k = 0; k < 7; ++k) heptagon.push_back(line(on_circle(c, 30, k * 360.0 / 7), on_circle(c, 30, (k + 1) * 360.0 / 7)));
  EXPECT_EQ(edge_colours(heptagon),
            (std::vector<std::uint8_t>{kCyan, kMagenta, kYellow, kCyan, kMagenta, kYellow, kMagenta}));
}

TEST(MsdfColouring, DegenerateTangentsTakeTheNextDistinctPoint) {
  const EdgeSegment in = line({-10, 0}, {0, 0});
  struct Case {
    const char* name;
    EdgeSegment next;
    bool corner;
  };
  const Case cases[] = {
      {"quadratic control on its start", quad({0, 0}, {0, 0}, {10, 0}), false},
      {"cubic first control on its start", cubic({0, 0}, {0, 0}, {10, 0}, {10, 10}), false},
      {"cubic both controls on its start", cubic({0, 0}, {0, 0}, {0, 0}, {10, 10}), true},
      {"a turn of 5 degrees", line({0, 0}, on_circle({0, 0}, 10, 5)), false},
      {"a turn of 10 degrees", line({0, 0}, on_circle({0, 0}, 10, 10)), true},
      {"straight back", line({0, 0}, {-10, 0}), true},
  };
  for (const Case& c : cases) {
    const EdgeContour contour{in, c.next};
    EXPECT_EQ(is_corner(contour, 1), c.corner) << c.name;
  }
  // The end tangents of a cubic whose second control lies on its end point.
  const EdgeContour ending{cubic({-20, 0}, {-10, 0}, {0, 0}, {0, 0}), line({0, 0}, {10, 0})};
  EXPECT_FALSE(is_corner(ending, 1));
}

TEST(MsdfBake, TheFieldCoversThePadAndIsHalfOnTheOutline) {
  // Edges at half-units, so pixel centres lie on them.
  const auto field = bake_msdf({square(10.5f, 10.5f, 50.5f, 40.5f)}, 6);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->pad, 6);
  EXPECT_LE(field->left, 10.5f - 6);
  EXPECT_LE(field->top, 10.5f - 6);
  EXPECT_GE(field->left + static_cast<float>(field->width), 50.5f + 6);
  EXPECT_GE(field->top + static_cast<float>(field->height), 40.5f + 6);
  // At the corner pixel centre every channel's nearest edge passes through it: 0.5 everywhere.
  // On an edge elsewhere, the edge's two channels and the true distance are 0.5 and the third
  // channel holds a farther edge, so the median is 0.5.
  const std::uint32_t on_left_x = static_cast<std::uint32_t>(10 - field->left);
  const std::uint32_t mid_y = static_cast<std::uint32_t>(25 - field->top);
  const std::uint32_t on_top_y = static_cast<std::uint32_t>(10 - field->top);
  const std::uint32_t mid_x = static_cast<std::uint32_t>(30 - field->left);
  const auto median = [](const std::uint8_t* t) {
    return std::max(std::min(t[0], t[1]), std::min(std::max(t[0], t[1]), t[2]));
  };
  for (int ch = 0; ch < 4; ++ch) {
    EXPECT_EQ(texel(*field, on_left_x, on_top_y)[ch], 128) << ch;
    EXPECT_EQ(texel(*field, 0, 0)[ch], 0) << "6 or more outside: " << ch;
    EXPECT_EQ(texel(*field, mid_x, mid_y)[ch], 255) << "6 or more inside: " << ch;
  }
  for (const auto& [x, y] : {std::pair{on_left_x, mid_y}, std::pair{mid_x, on_top_y}}) {
    EXPECT_EQ(median(texel(*field, x, y)), 128) << x << ", " << y;
    EXPECT_EQ(texel(*field, x, y)[3], 128) << x << ", " << y;
  }
  // One unit inside the left edge: +1 of a range of 12.
  EXPECT_EQ(texel(*field, on_left_x + 1, mid_y)[3], 149);
  // Past a corner the sharp channels keep the square's edge lines, the true distance rounds off.
  const std::uint8_t* corner = texel(*field, on_left_x - 3, on_top_y - 3);
  EXPECT_LT(corner[3], std::max({corner[0], corner[1], corner[2]}));

  const auto flipped = bake_msdf({{line({10.5f, 10.5f}, {10.5f, 40.5f}), line({10.5f, 40.5f}, {50.5f, 40.5f}),
                                   line({50.5f, 40.5f}, {50.5f, 10.5f}), line({50.5f, 10.5f}, {10.5f, 10.5f})}},
                                 6);
  ASSERT_TRUE(flipped);
  EXPECT_EQ(texel(*flipped, mid_x, mid_y)[3], 255) << "inside is inside whichever way the outline runs";
  EXPECT_EQ(texel(*flipped, 0, 0)[3], 0);
  EXPECT_FALSE(bake_msdf({}, 6));
  EXPECT_FALSE(bake_msdf({square(0, 0, 1e6f, 1)}, 6)) << "far larger than any glyph";
}

TEST(MsdfBake, ACircleWithoutCornersHasEqualChannels) {
  const auto field = bake_msdf({circle({32, 32}, 24)}, 6);
  ASSERT_TRUE(field);
  std::size_t unequal = 0, inside = 0;
  for (std::size_t i = 0; i < field->pixels.size(); i += 4) {
    unequal += field->pixels[i] != field->pixels[i + 1] || field->pixels[i] != field->pixels[i + 2];
    inside += field->pixels[i + 3] > 128;
  }
  EXPECT_EQ(unequal, 0u);
  EXPECT_GT(inside, 1500u);  // about π · 24² pixels
}

TEST(MsdfTrace, ACellFontStemIsARectangleOfUnitEdges) {
  CoverageGlyph stem{std::vector<std::uint8_t>(8 * 24, 255), 3, -2, 8, 24};
  stem.pixels[0] = 127;  // below half coverage: not covered, a notch in the corner
  const auto contours = trace_coverage_outline(stem);
  ASSERT_EQ(contours.size(), 1u);
  const EdgeContour& c = contours[0];
  EXPECT_EQ(c.size(), 2u * 24 + 2u * 8);
  EXPECT_EQ(c.front().p0, (GlyphPoint{3 + 0, -2 + 1})) << "starts at the smallest x, then y";
  for (std::size_t i = 0; i < c.size(); ++i) {
    EXPECT_EQ(c[i].kind, 0u);
    EXPECT_EQ(std::abs(c[i].p1.x - c[i].p0.x) + std::abs(c[i].p1.y - c[i].p0.y), 1.0f) << i;
    EXPECT_EQ(c[i].p1, c[(i + 1) % c.size()].p0) << i;
  }
  // Clockwise on screen (y down): right under the notch, then up its side.
  EXPECT_EQ(c.front().p1, (GlyphPoint{3 + 1, -2 + 1}));
  EXPECT_EQ(c[1].p1, (GlyphPoint{3 + 1, -2 + 0}));

  // A ring keeps its hole as a second contour, counter-clockwise.
  CoverageGlyph ring{std::vector<std::uint8_t>(9, 255), 0, 0, 3, 3};
  ring.pixels[4] = 0;
  const auto two = trace_coverage_outline(ring);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].size(), 12u);
  EXPECT_EQ(two[1].size(), 4u);
  EXPECT_EQ(two[1][0], line({1, 1}, {1, 2}));
}

TEST(RasterizeGlyph, BakesOncePerOutlineAndPad) {
  const auto noto = vesk_text_test::installed_face(vesk_text_test::kNotoSans);
  VESK_END_TEST_WITHOUT(noto);
  const vesk_text::FontStack stack = stack_of({*noto});
  GlyphCaches caches;
  const std::uint64_t before = msdf_bake_count();
  const GlyphKey space = cell_glyph_key(U' ', 2);
  EXPECT_EQ(rasterize_glyph(caches, space, stack), nullptr);
  EXPECT_EQ(rasterize_glyph(caches, space, stack), nullptr);
  EXPECT_EQ(msdf_bake_count() - before, 1u) << "the empty result is kept";
  EXPECT_EQ(rasterize_glyph(caches, face_glyph_key(*noto, glyph_of(*noto, U' '), 120.0f), stack), nullptr);

  const std::uint32_t a = glyph_of(*noto, U'a');
  const auto at96 = rasterize_glyph(caches, face_glyph_key(*noto, a, 96.0f, 1), stack);
  const auto at200 = rasterize_glyph(caches, face_glyph_key(*noto, a, 200.0f, 3), stack);
  ASSERT_NE(at96, nullptr);
  EXPECT_EQ(at96, at200) << "one field serves every size and phase";
  EXPECT_EQ(at96->pad, 6) << "pad 0 bakes with 6";
  const auto pad9 = rasterize_glyph(caches, face_glyph_key(*noto, a, 96.0f, 0, 9), stack);
  ASSERT_NE(pad9, nullptr);
  EXPECT_EQ(pad9->pad, 9);
  EXPECT_EQ(rasterize_glyph(caches, face_glyph_key(*noto, a, 50.0f, 0, 3), stack), at96) << "pad 3 is pad 6";
  EXPECT_EQ(msdf_bake_count() - before, 4u);
  EXPECT_EQ(caches.msdf.size(), 4u) << "both spaces, and a at pads 6 and 9";

  EXPECT_EQ(rasterize_glyph(caches, {1, 777, a, GlyphKey::bits_of(96.0f), 1, 0, 0, 0}, stack), nullptr)
      << "no face for the key";
  const auto cell = rasterize_glyph(caches, cell_glyph_key(U'I', 5), stack);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->width, 3u * 8 + 12) << "the I's three dots traced at 8 units a dot, and the pad";
  EXPECT_EQ(cell->height, 7u * 8 + 12);
  EXPECT_EQ(cell->left, 8 - 6);
  EXPECT_EQ(cell->top, -6);
  EXPECT_EQ(rasterize_glyph(caches, cell_glyph_key(U'I', 1), stack), cell) << "the cell scale does not matter";
}

}  // namespace
}  // namespace vesk_paint::software
