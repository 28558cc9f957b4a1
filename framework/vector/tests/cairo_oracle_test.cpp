// Our scan converter and stroker against cairo on the same draws.
#include <gtest/gtest.h>

#include "framework/vector/path_builder.h"
#include "framework/vector/tests/cairo_oracle.h"

namespace vesk_vector {
namespace {

using testing::compare;

// cairo samples 15 rows a pixel and we take exact areas, and both flatten curves and build stroke
// outlines their own ways: a pixel on a curved or joined edge may differ by this much.
constexpr int kMaxPixelDifference = 64;
// Where two edges cross inside one pixel, the pixel's cells sum both windings before the rule
// applies, so a fill's crossing pixels may differ by up to half a pixel from a sampled answer.
// The same lets the total of a shape with crossings drift a little further.
constexpr int kMaxCrossingPixelDifference = 130;
constexpr double kMaxCrossingTotalRatio = 0.0075;
constexpr double kMaxTotalRatio = 0.005;

VectorPath curved() {
  PathBuilder b;
  b.move_to(10, 40);
  b.cubic_to(10, 5, 60, 5, 60, 40);
  b.quad_to(35, 70, 10, 40);
  b.close();
  b.move_to(20, 30);
  b.line_to(50, 30);
  b.line_to(35, 45);
  b.close();
  return b.finish();
}

VectorPath star() {
  PathBuilder b;
  for (int i = 0; i < 5; ++i) {
    const double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
    const float x = static_cast<float>(32 + 28 * std::cos(a)), y = static_cast<float>(32 + 28 * std::sin(a));
    if (i == 0) {
      b.move_to(x, y);
    } else {
      b.line_to(x, y);
    }
  }
  b.close();
  return b.finish();
}

// Slivers about half a pixel wide, at an angle. (Narrower ones leave cairo's 15 sample rows a
// pixel further from the exact area than the 0.5 % this test allows.)
VectorPath thin() {
  PathBuilder b;
  b.move_to(5, 5);
  b.line_to(60, 50);
  b.line_to(60.5f, 50.4f);
  b.line_to(5.4f, 5.8f);
  b.close();
  b.move_to(10, 58);
  b.line_to(58, 58.3f);
  b.line_to(58, 58.9f);
  b.line_to(10, 58.5f);
  b.close();
  return b.finish();
}

std::vector<AffineTransform> transforms() {
  return {
      {},
      {{0.7f, 0.0f}, {0.0f, 0.7f}, {3.3f, 5.7f}},
      {{0.8f, 0.5f}, {-0.5f, 0.8f}, {25.0f, -2.0f}},
      {{1.1f, 0.0f}, {0.3f, 0.9f}, {-12.0f, 2.25f}},
  };
}

TEST(CairoOracle, FillsAgreeUnderSeveralTransforms) {
  struct Shape {
    const char* name;
    VectorPath path;
    int max_pixel;
    double total_ratio;
  };
  const Shape shapes[] = {{"curved", curved(), kMaxPixelDifference, kMaxTotalRatio},
                          {"self-intersecting", star(), kMaxCrossingPixelDifference, kMaxCrossingTotalRatio},
                          {"thin", thin(), kMaxPixelDifference, kMaxTotalRatio}};
  for (const auto& shape : shapes) {
    for (auto rule : {FillRule::NonZero, FillRule::EvenOdd}) {
      for (const auto& t : transforms()) {
        SCOPED_TRACE(::testing::Message() << shape.name << " rule " << static_cast<int>(rule) << " transform "
                                          << t.x_axis.x << "," << t.x_axis.y << "," << t.y_axis.x);
        const PathDraw draw{shape.path, {PathStyle::Fill{rule}}, {PathPaint::Solid{{1, 1, 1, 1}}}, t};
        const auto a = compare(testing::our_coverage(draw, 80, 80), testing::cairo_coverage(draw, 80, 80));
        EXPECT_LE(a.total_ratio, shape.total_ratio);
        EXPECT_LE(a.max_pixel, shape.max_pixel);
      }
    }
  }
}

TEST(CairoOracle, StrokesAgreeForEachJoinCapMiterLimitAndDash) {
  PathBuilder b;
  b.move_to(10, 50);
  b.line_to(25, 15);
  b.line_to(40, 50);
  b.cubic_to(45, 20, 60, 20, 68, 40);
  const VectorPath zigzag = b.finish();
  struct Case {
    const char* name;
    vesk_ui::Stroke stroke;
  };
  using vesk_ui::LineCap;
  using vesk_ui::LineJoin;
  const Case cases[] = {
      {"miter butt", {6, LineJoin::Miter, 10, LineCap::Butt, {}}},
      {"round round", {6, LineJoin::Round, 10, LineCap::Round, {}}},
      {"bevel square", {6, LineJoin::Bevel, 10, LineCap::Square, {}}},
      {"miter over its limit bevels", {6, LineJoin::Miter, 1.5f, LineCap::Butt, {}}},
      {"dashed", {4, LineJoin::Round, 10, LineCap::Butt, vesk_ui::Dash{{9, 4}, 3}}},
  };
  for (const auto& c : cases) {
    for (const auto& t : transforms()) {
      SCOPED_TRACE(::testing::Message() << c.name << " transform " << t.x_axis.x << "," << t.y_axis.x);
      const PathDraw draw{zigzag, {PathStyle::Stroke{c.stroke}}, {PathPaint::Solid{{1, 1, 1, 1}}}, t};
      const auto a = compare(testing::our_coverage(draw, 80, 80), testing::cairo_coverage(draw, 80, 80));
      EXPECT_LE(a.total_ratio, kMaxTotalRatio);
      EXPECT_LE(a.max_pixel, kMaxPixelDifference);
    }
  }
  // A closed square stroked with miters.
  const PathDraw square{rect_path(15, 15, 40, 30), {PathStyle::Stroke{{5, LineJoin::Miter, 4, LineCap::Butt, {}}}}, {}, {}};
  const auto a = compare(testing::our_coverage(square, 80, 80), testing::cairo_coverage(square, 80, 80));
  EXPECT_LE(a.total_ratio, kMaxTotalRatio);
  EXPECT_LE(a.max_pixel, kMaxPixelDifference);
}

TEST(CairoOracle, ThinSliversCoverTheirExactArea) {
  // The two slivers' polygon areas, scaled by the transform's determinant, all inside the target.
  const AffineTransform t{{0.8f, 0.5f}, {-0.5f, 0.8f}, {25.0f, -2.0f}};
  const double area = 0.5 * (std::fabs(5 * 50 - 60 * 5 + 60 * 50.4 - 60.5 * 50 + 60.5 * 5.8 - 5.4 * 50.4 + 5.4 * 5 - 5 * 5.8) +
                             std::fabs(10 * 58.3 - 58 * 58 + 58 * 58.9 - 58 * 58.3 + 58 * 58.5 - 10 * 58.9 + 10 * 58 - 10 * 58.5));
  const PathDraw draw{thin(), {PathStyle::Fill{FillRule::NonZero}}, {}, t};
  EXPECT_NEAR(testing::our_coverage(draw, 80, 80).total() / 255.0, area * 0.89, area * 0.89 * 0.005);
}

TEST(CairoOracle, ADashedLineCoversItsExactArea) {
  // 70 long, 4 wide, dashes 9 on 4 off from 3 into the pattern: 6 + 4 × 9 + 8 = 50 units on.
  // (cairo is left out here: its box path for axis-aligned lines comes out a unit of length short.)
  PathBuilder b;
  b.move_to(5, 40);
  b.line_to(75, 40);
  const PathDraw draw{b.finish(), {PathStyle::Stroke{{4, vesk_ui::LineJoin::Round, 10, vesk_ui::LineCap::Butt, vesk_ui::Dash{{9, 4}, 3}}}}, {}, {}};
  EXPECT_NEAR(testing::our_coverage(draw, 80, 80).total() / 255.0, 50.0 * 4.0, 0.2);
}

}  // namespace
}  // namespace vesk_vector
